/*
 * Fills a QPalette from a colour scheme. Every colour group first gets the same role colours, then
 * the Disabled group's text and fill roles are overridden with onSurface at the metrics'
 * opacities.
 */
#include "core/theme/theme_palette.h"

#include "core/theme/theme_color.h"

namespace kelvo {

QPalette themePalette(const ColorScheme &c, const ThemeMetrics &metrics)
{
    QPalette p;
    // The Disabled group is set here too, so its roles not overridden below, such as Window and
    // Base, keep the scheme's colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c.surface);
        p.setColor(group, QPalette::WindowText, c.onSurface);
        p.setColor(group, QPalette::Base, c.surface);
        p.setColor(group, QPalette::AlternateBase, c.surfaceContainerLow);
        p.setColor(group, QPalette::Text, c.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.onSurfaceVariant);
        p.setColor(group, QPalette::Button, c.surfaceContainerLow);
        p.setColor(group, QPalette::ButtonText, c.primary);
        p.setColor(group, QPalette::BrightText, c.error);
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::LinkVisited, c.tertiary);
        p.setColor(group, QPalette::ToolTipBase, c.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, c.onInverseSurface);
        p.setColor(group, QPalette::Light, c.surfaceContainerLowest);
        p.setColor(group, QPalette::Midlight, c.surfaceContainerHigh);
        p.setColor(group, QPalette::Mid, c.outlineVariant);
        p.setColor(group, QPalette::Dark, c.outline);
        p.setColor(group, QPalette::Shadow, c.shadow);
    }
    // This must follow the loop, which would otherwise overwrite it; at opacity 0.38 the alpha is
    // 97.
    const QColor disabledContent = withOpacity(c.onSurface, metrics.disabledContentOpacity);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::PlaceholderText, QPalette::HighlightedText}) {
        p.setColor(QPalette::Disabled, role, disabledContent);
    }
    // Disabled buttons and selections use onSurface at the container opacity; 0.12 gives alpha 31.
    p.setColor(QPalette::Disabled, QPalette::Button, withOpacity(c.onSurface, metrics.disabledContainerOpacity));
    p.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(c.onSurface, metrics.disabledContainerOpacity));
    return p;
}

} // namespace kelvo
