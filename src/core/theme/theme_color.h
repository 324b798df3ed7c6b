#pragma once

#include <QColor>
#include <QString>

namespace kelvo {

// `color` with its alpha set to `opacity` (0..1).
QColor withOpacity(const QColor &color, double opacity);

// `base` with `overlay` laid over it at `opacity`: the look of a state layer, as one opaque colour.
QColor overlaid(const QColor &base, const QColor &overlay, double opacity);

// A colour in style-sheet syntax: "#rrggbb" when opaque, otherwise "rgba(r, g, b, a)" with a on 0..255.
QString styleSheetColor(const QColor &color);

} // namespace kelvo
