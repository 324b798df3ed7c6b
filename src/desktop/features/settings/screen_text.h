#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace kelvo {

// `base` at a pixel size that may be fractional (12.5, 10.5) and a weight (100..900).
QFont pixelFont(const QFont &base, qreal pixels, int weight = 400);

// The colour a label or icon-less widget draws its text with.
void setTextColor(QWidget *widget, const QColor &color);

// The font of fixed-width text (keys, typed dot phrases).
QFont monospaceFont(const QFont &base);

} // namespace kelvo
