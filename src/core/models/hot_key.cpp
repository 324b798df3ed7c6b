#include "core/models/hot_key.h"

namespace kelvo {

const QList<HotKey> &allHotKeys()
{
    static const QList<HotKey> keys = [] {
        QList<HotKey> all;
        for (int key = int(HotKey::F1); key <= int(HotKey::NumpadAdd); ++key)
            all.append(HotKey(key));
        return all;
    }();
    return keys;
}

QString hotKeyName(HotKey key)
{
    switch (key) {
    case HotKey::NumpadMultiply: return QStringLiteral("*");
    case HotKey::NumpadSubtract: return QStringLiteral("-");
    case HotKey::NumpadDivide: return QStringLiteral("/");
    case HotKey::NumpadAdd: return QStringLiteral("+");
    default: return QStringLiteral("F") + QString::number(int(key) - int(HotKey::F1) + 1);
    }
}

HotKey hotKeyFromName(const QString &name)
{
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
    if (numpad)
        return {QStringLiteral("*"), QStringLiteral("-"), QStringLiteral("/")};
    return {QStringLiteral("F12"), QStringLiteral("F11"), QStringLiteral("F10")};
}

} // namespace kelvo
