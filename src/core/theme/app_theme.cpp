/*
 * Builds the theme for one brightness. It generates the colour scheme from the seed colour, maps
 * the component colours to scheme roles, with borders and dividers faded by the metrics'
 * opacities, and derives the widget palette. The style sheet is built last because it reads the
 * assembled theme.
 */
#include "core/theme/app_theme.h"

#include "core/theme/theme_color.h"
#include "core/theme/theme_palette.h"
#include "core/theme/theme_style_sheet.h"

namespace kelvo {

AppTheme buildAppTheme(Brightness brightness)
{
    AppTheme theme;
    theme.brightness = brightness;
    theme.colors = ColorScheme::fromSeed(kThemeSeedColor, brightness);

    const ColorScheme &c = theme.colors;
    // The metrics are still the default-constructed ones at this point; they are used only for
    // their opacities and by themePalette.
    const ThemeMetrics &m = theme.metrics;
    theme.components = ThemeComponentColors{
        .screenBackground = c.surface,
        .topBarBackground = c.surface,
        .topBarForeground = c.onSurface,
        .card = c.surfaceContainerLow,
        .cardBorder = withOpacity(c.outlineVariant, m.card.borderOpacity),
        .divider = withOpacity(c.outlineVariant, m.divider.opacity),
        .filledButton = c.primary,
        .onFilledButton = c.onPrimary,
        .outlinedButtonLabel = c.primary,
        .outlinedButtonBorder = c.outline,
    };
    theme.palette = themePalette(c, m);
    theme.styleSheet = themeStyleSheet(theme);
    return theme;
}

} // namespace kelvo
