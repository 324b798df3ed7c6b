/*
 * Builds fonts and text colours for widgets: a font sized in logical pixels through the screen's
 * DPI, a fixed-width version of a font, and a palette change that colours a widget's text. Both
 * font helpers change and return a copy of `base`.
 */
#include "desktop/features/settings/screen_text.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace kelvo {

QFont pixelFont(const QFont &base, qreal pixels, int weight)
{
    QFont font = base;
    // A point size turns into pixels at the logical resolution the fonts are laid out at.
    qreal dpi = 96.0;
    // With AA_Use96Dpi set, the screen is not asked and 96 stays.
    if (!QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            dpi = screen->logicalDotsPerInchY();
    }
    // Example: 12.5 pixels at 96 dpi gives 12.5 * 72 / 96 = 9.375 points, and at 144 dpi it gives
    // 6.25 points, so the text still spans 12.5 logical pixels.
    font.setPointSizeF(pixels * 72.0 / dpi);
    font.setWeight(QFont::Weight(weight));
    return font;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // All three text roles are set so that labels, inputs and buttons use the colour, while every
    // other role keeps the widget's value.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QFont monospaceFont(const QFont &base)
{
    QFont font = base;
    // The families come from the system's fixed-width font, and the style hint and fixed pitch
    // back that choice up when fonts are matched.
    font.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

} // namespace kelvo
