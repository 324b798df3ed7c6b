/*
 * Colour helpers for theming: replacing alpha, flattening an overlay onto a base, and style-sheet
 * formatting.
 */
#include "core/theme/theme_color.h"

#include <cmath>

namespace kelvo {

QColor withOpacity(const QColor &color, double opacity)
{
    QColor result = color;
    // The alpha is replaced, not multiplied: opacity 0.38 gives alpha 97.
    result.setAlpha(static_cast<int>(std::lround(opacity * 255.0)));
    return result;
}

QColor overlaid(const QColor &base, const QColor &overlay, double opacity)
{
    // Alphas are ignored and the result is opaque; base 0 under overlay 255 at 0.08 gives 20.
    auto mix = [opacity](int b, int o) { return static_cast<int>(std::lround(b + (o - b) * opacity)); };
    return QColor(mix(base.red(), overlay.red()), mix(base.green(), overlay.green()),
                  mix(base.blue(), overlay.blue()));
}

QString styleSheetColor(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

} // namespace kelvo
