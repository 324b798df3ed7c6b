#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/input/physical_key.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

// The key symbol a physical key carries in the standard keyboard maps.
xcb_keysym_t physicalKeySymbol(PhysicalKey key);

// One connection of our own to the X server, with what the hot keys and the key synthesis
// need to know about the keyboard: key codes for key symbols under the current keyboard map,
// the modifier map and which keys are down. Used on the UI thread only.
class XcbKeyboard
{
public:
    // A connection to $DISPLAY; none when there is no X server to reach.
    static std::unique_ptr<XcbKeyboard> open();
    ~XcbKeyboard();
    XcbKeyboard(const XcbKeyboard &) = delete;
    XcbKeyboard &operator=(const XcbKeyboard &) = delete;

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    bool broken() const { return xcb_connection_has_error(m_connection) != 0; }

    // Reads the keyboard map again (the physician may have switched layouts since).
    void reloadKeyMap();
    // The key that produces the symbol under the current map: one whose first symbol it is,
    // else any that has it at some level; none when the map cannot produce it.
    std::optional<xcb_keycode_t> keycodeFor(xcb_keysym_t symbol);

    // The modifier mask NumLock sets (0 when no key of the map is NumLock).
    uint16_t numLockMask();
    // The keys held down that act as modifiers (Shift, Control, Alt, Super, AltGr...), without
    // the locking ones (Caps Lock, Num Lock): releasing a lock key would not change its state.
    std::vector<xcb_keycode_t> heldModifierKeys();
    // Which keys are down, one bit per key code, as the server sees it now.
    std::array<uint8_t, 32> pressedKeys();
    static bool isPressed(const std::array<uint8_t, 32> &keys, xcb_keycode_t code)
    {
        return (keys[code / 8] >> (code % 8)) & 1;
    }

    // Waits until the server has handled every request sent so far.
    void sync();

private:
    XcbKeyboard(xcb_connection_t *connection, xcb_window_t root);

    struct ModifierRow
    {
        uint16_t mask;
        std::vector<xcb_keycode_t> keys;
    };
    std::vector<ModifierRow> modifierRows();

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    struct KeySymbolsDeleter { void operator()(xcb_key_symbols_t *symbols) const; };
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> m_symbols;
};

} // namespace kelvo
