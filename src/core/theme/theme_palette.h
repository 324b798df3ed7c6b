#pragma once

#include "core/theme/color_scheme.h"
#include "core/theme/theme_metrics.h"

#include <QPalette>

namespace kelvo {

// The widget palette of a colour scheme: windows on surface, selection in primary, tool tips
// on the inverse surface, and disabled content faded as the metrics say.
QPalette themePalette(const ColorScheme &colors, const ThemeMetrics &metrics);

} // namespace kelvo
