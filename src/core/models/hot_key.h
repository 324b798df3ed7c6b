#pragma once

#include "platform/input/physical_key.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo {

// The keys a global hot key can be set to: the function keys and four keypad keys, the keys
// the input service registers.
using HotKey = PhysicalKey;

// Every hot key, in the order F1 to F12, then "*", "-", "/", "+".
inline const QList<HotKey> &allHotKeys()
{
    return allPhysicalKeys();
}

// The stored name of a hot key: "F1" to "F12", "*", "-", "/" or "+".
QString hotKeyName(HotKey key);

// The key a stored name stands for; any other text (wrong case, blank, unknown) means F12.
HotKey hotKeyFromName(const QString &name);

// The sixteen names, in the order of allHotKeys().
QStringList hotKeyNames();

// The start, end and insert keys set together: the function-key set ("F12", "F11", "F10"),
// which is also the default, or the keypad set ("*", "-", "/").
struct HotKeyPreset
{
    QString startKey;
    QString endKey;
    QString insertKey;

    friend bool operator==(const HotKeyPreset &, const HotKeyPreset &) = default;
};

HotKeyPreset hotKeyPreset(bool numpad);

} // namespace kelvo
