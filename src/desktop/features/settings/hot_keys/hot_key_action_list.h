#pragma once

#include "desktop/features/settings/hot_keys/hot_key_action_info.h"

#include <QList>

namespace kelvo {

// The eight key combinations in the order the hot-key observer registers them.
class HotKeyActionList
{
public:
    // The three keys by their stored names, in the order end, insert, start.
    static QList<HotKeyActionInfo> getActions(const QString &end, const QString &insert, const QString &start);
};

// The Material colours of the actions.
namespace hotkeyswatch {
inline const HotKeySwatch blue{QColor(0x21, 0x96, 0xF3), QColor(0x15, 0x65, 0xC0)};
inline const HotKeySwatch indigo{QColor(0x3F, 0x51, 0xB5), QColor(0x28, 0x35, 0x93)};
inline const HotKeySwatch purple{QColor(0x9C, 0x27, 0xB0), QColor(0x6A, 0x1B, 0x9A)};
inline const HotKeySwatch amber{QColor(0xFF, 0xC1, 0x07), QColor(0xFF, 0x8F, 0x00)};
inline const HotKeySwatch red{QColor(0xF4, 0x43, 0x36), QColor(0xC6, 0x28, 0x28)};
inline const HotKeySwatch teal{QColor(0x00, 0x96, 0x88), QColor(0x00, 0x69, 0x5C)};
inline const HotKeySwatch green{QColor(0x4C, 0xAF, 0x50), QColor(0x2E, 0x7D, 0x32)};
inline const HotKeySwatch deepPurple{QColor(0x67, 0x3A, 0xB7), QColor(0x45, 0x27, 0xA0)};
} // namespace hotkeyswatch

} // namespace kelvo
