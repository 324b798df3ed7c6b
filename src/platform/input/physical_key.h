#pragma once

#include <QList>
#include <QString>

namespace kelvo {

// A key on the keyboard, named by its place and not by the character it produces: the
// function keys and the four operator keys of the numeric keypad.
enum class PhysicalKey {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    NumpadMultiply,
    NumpadSubtract,
    NumpadDivide,
    NumpadAdd,
};

// Every physical key a hot key can use, F1 to F12 first, then the keypad keys.
const QList<PhysicalKey> &allPhysicalKeys();

// The key's text form in console lines and errors: "F1" to "F12", "Numpad Multiply",
// "Numpad Subtract", "Numpad Divide", "Numpad Add".
QString physicalKeyText(PhysicalKey key);

// A system-wide key combination: a physical key with optional Control and Shift.
struct HotKeyDefinition
{
    PhysicalKey key = PhysicalKey::F12;
    bool control = false;
    bool shift = false;

    friend bool operator==(const HotKeyDefinition &, const HotKeyDefinition &) = default;
};

// The combination's text form: "F12", "Control+F12", "Shift+Numpad Add", "Control+Shift+F1".
QString hotKeyDefinitionText(const HotKeyDefinition &definition);

} // namespace kelvo
