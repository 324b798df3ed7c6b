#pragma once

// The outside world's keyboard in x11 tests: key presses through XTest and key grabs of
// another client, on an X connection of the test's own.
#include "platform/input/linux/xcb_keyboard.h"

#include <xcb/xtest.h>


#include <initializer_list>
#include <memory>

namespace kelvo::test {

inline constexpr xcb_keysym_t controlLeftSymbol = 0xffe3;
inline constexpr xcb_keysym_t shiftLeftSymbol = 0xffe1;

class XTestKeyboard
{
public:
    XTestKeyboard()
        : m_keyboard(XcbKeyboard::open())
    {
    }

    bool valid() const { return m_keyboard != nullptr; }
    XcbKeyboard &keyboard() { return *m_keyboard; }
    xcb_connection_t *connection() const { return m_keyboard->connection(); }

    xcb_keycode_t keycode(xcb_keysym_t symbol)
    {
        m_keyboard->reloadKeyMap();
        return m_keyboard->keycodeFor(symbol).value_or(0);
    }

    // Sends a press or release and returns once the server has handled it.
    void press(xcb_keysym_t symbol) { pressKey(keycode(symbol)); }
    void release(xcb_keysym_t symbol) { releaseKey(keycode(symbol)); }
    void pressKey(xcb_keycode_t code) { send(XCB_KEY_PRESS, code); }
    void releaseKey(xcb_keycode_t code) { send(XCB_KEY_RELEASE, code); }

    // Presses the modifiers, then the key; releases them in the opposite order.
    void tap(xcb_keysym_t symbol, std::initializer_list<xcb_keysym_t> modifiers = {})
    {
        for (xcb_keysym_t modifier : modifiers)
            press(modifier);
        press(symbol);
        release(symbol);
        for (auto modifier = std::rbegin(modifiers); modifier != std::rend(modifiers); ++modifier)
            release(*modifier);
    }

    bool isDown(xcb_keysym_t symbol)
    {
        return XcbKeyboard::isPressed(m_keyboard->pressedKeys(), keycode(symbol));
    }

    // A passive grab of this connection on the root window; false when the server refused it.
    bool grab(xcb_keycode_t code, uint16_t modifiers)
    {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(connection(), 1, m_keyboard->root(), modifiers, code,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(connection(), cookie);
        std::free(error);
        return error == nullptr;
    }
    void ungrab(xcb_keycode_t code, uint16_t modifiers)
    {
        xcb_ungrab_key(connection(), code, m_keyboard->root(), modifiers);
        m_keyboard->sync();
    }

private:
    void send(uint8_t type, xcb_keycode_t code)
    {
        xcb_test_fake_input(connection(), type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        m_keyboard->sync();
    }

    std::unique_ptr<XcbKeyboard> m_keyboard;
};

} // namespace kelvo::test
