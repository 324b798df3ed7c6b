#pragma once

#include <QString>

class QWidget;

namespace kelvo {

class PlainLabel;

// The recurring pieces of the settings dialog's tabs.
namespace settingsview {

// A tab's heading ("Application Settings", "About"): 22, bold.
PlainLabel *heading(const QString &text, QWidget *parent);
// A block's title ("Theme", "Tutorial"): 16, bold.
PlainLabel *blockTitle(const QString &text, QWidget *parent);
// A block's explanation: 13, wrapped, in the secondary colour.
PlainLabel *blockText(const QString &text, QWidget *parent);
// A one-pixel horizontal rule in the theme's outline-variant colour.
QWidget *divider(QWidget *parent);

} // namespace settingsview

} // namespace kelvo
