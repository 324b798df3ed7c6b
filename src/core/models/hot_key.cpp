/*
 * Turns hot keys into their stored names and back, and gives the two preset key sets.
 * hotKeyFromName searches the names that hotKeyName produces, so the two functions stay
 * consistent.
 */
#include "core/models/hot_key.h"

namespace kelvo {

QString hotKeyName(HotKey key)
{
    switch (key) {
    case HotKey::NumpadMultiply: return QStringLiteral("*");
    case HotKey::NumpadSubtract: return QStringLiteral("-");
    case HotKey::NumpadDivide: return QStringLiteral("/");
    case HotKey::NumpadAdd: return QStringLiteral("+");
    // Every key not handled above is named by its distance from F1 plus one, so F1 gives "F1" and
    // the key three after F1 gives "F4".
    default: return QStringLiteral("F") + QString::number(int(key) - int(HotKey::F1) + 1);
    }
}

HotKey hotKeyFromName(const QString &name)
{
    // The comparison is exact and case-sensitive, so "f12" or " F12" matches nothing.
    for (HotKey key : allHotKeys()) {
        if (hotKeyName(key) == name)
            return key;
    }
    return HotKey::F12;
}

QStringList hotKeyNames()
{
    QStringList names;
    for (HotKey key : allHotKeys())
        names << hotKeyName(key);
    return names;
}

HotKeyPreset hotKeyPreset(bool numpad)
{
    // The three values fill startKey, endKey and insertKey, in that order.
    if (numpad)
        return {QStringLiteral("*"), QStringLiteral("-"), QStringLiteral("/")};
    return {QStringLiteral("F12"), QStringLiteral("F11"), QStringLiteral("F10")};
}

} // namespace kelvo
