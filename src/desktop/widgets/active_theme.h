#pragma once

#include "core/theme/app_theme.h"

namespace kelvo {

// The theme the screens are drawn with: the light theme until another is applied. The
// ready-made components read their colours from it when they paint.
const AppTheme &activeTheme();

// Makes `theme` the one in force: the application's palette and style sheet, and the colours
// of the ready-made components (every widget is repainted).
void applyTheme(const AppTheme &theme);

// The brightness of the desktop's own palette, the one Qt had before a theme replaced it: what
// the System colour mode follows. Read again on every call (the desktop's theme may change).
Brightness platformBrightness();

} // namespace kelvo
