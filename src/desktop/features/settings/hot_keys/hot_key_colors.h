#pragma once

#include "core/theme/brightness.h"
#include "desktop/features/settings/hot_keys/hot_key_action_info.h"

#include <QColor>

namespace kelvo {

// The colours an action is drawn with in one theme: its dark shade on the light theme, the
// colour lightened towards white on the dark one, and translucent fills and borders.
struct HotKeyColors
{
    QColor text;        // the icon and the badges' labels
    QColor fill;        // the icon's square
    QColor border;      // the icon's square
    QColor badgeFill;
    QColor badgeBorder;

    static HotKeyColors of(const HotKeySwatch &swatch, Brightness brightness);
    // For the theme in force.
    static HotKeyColors of(const HotKeySwatch &swatch);
};

} // namespace kelvo
