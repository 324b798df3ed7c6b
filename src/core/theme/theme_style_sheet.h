#pragma once

#include <QString>

namespace kelvo {

struct AppTheme;

// The Qt style sheet of a theme: the top bar, cards, filled and outlined buttons and dividers,
// selected by the `kind` property (core/theme/theme_kind.h). Built from the theme's colours
// and metrics only.
QString themeStyleSheet(const AppTheme &theme);

} // namespace kelvo
