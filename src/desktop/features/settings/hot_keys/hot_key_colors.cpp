/*
 * Derives the text, fill and border colours of an action from its swatch for a light or dark
 * theme; the one-argument overload takes the brightness of the active theme.
 */
#include "desktop/features/settings/hot_keys/hot_key_colors.h"

#include "core/theme/theme_color.h"
#include "desktop/widgets/active_theme.h"

namespace kelvo {

namespace {

// `color` moved `amount` (0..1) of the way towards white.
QColor towardsWhite(const QColor &color, double amount)
{
    // Each channel is rounded to the nearest integer. For example, 0x21 (33) at 0.45 gives 33 +
    // 222 × 0.45 + 0.5 = 133.4, which becomes 133. The result is opaque.
    const auto mix = [amount](int channel) { return int(channel + (255 - channel) * amount + 0.5); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

} // namespace

HotKeyColors HotKeyColors::of(const HotKeySwatch &swatch, Brightness brightness)
{
    const QColor &c = swatch.color;
    // The dark theme writes with the lightened colour and uses stronger opacities (0.20 to 0.45)
    // than the light theme (0.10 to 0.30).
    if (brightness == Brightness::Dark)
        return {towardsWhite(c, 0.45), withOpacity(c, 0.20), withOpacity(c, 0.40), withOpacity(c, 0.22),
                withOpacity(c, 0.45)};
    return {swatch.shade800, withOpacity(c, 0.10), withOpacity(c, 0.25), withOpacity(c, 0.12), withOpacity(c, 0.30)};
}

HotKeyColors HotKeyColors::of(const HotKeySwatch &swatch)
{
    return of(swatch, activeTheme().brightness);
}

} // namespace kelvo
