#include "platform/input/linux/xtest_key_synthesizer.h"

#include "platform/input/linux/xcb_keyboard.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace kelvo {

namespace {

constexpr xcb_keysym_t tabSymbol = 0xff09;
constexpr xcb_keysym_t returnSymbol = 0xff0d;
constexpr xcb_keysym_t vSymbol = 0x0076;
constexpr xcb_keysym_t controlLeftSymbol = 0xffe3;
constexpr xcb_keysym_t controlRightSymbol = 0xffe4;

void fake(xcb_connection_t *connection, uint8_t type, xcb_keycode_t code)
{
    xcb_test_fake_input(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

} // namespace

XTestKeySynthesizer::XTestKeySynthesizer() = default;
XTestKeySynthesizer::~XTestKeySynthesizer() = default;

void XTestKeySynthesizer::sendTab()
{
    send(tabSymbol, false);
}

void XTestKeySynthesizer::sendEnter()
{
    send(returnSymbol, false);
}

void XTestKeySynthesizer::sendPaste()
{
    send(vSymbol, true);
}

bool XTestKeySynthesizer::connectToServer()
{
    if (m_keyboard && !m_keyboard->broken())
        return true;
    m_keyboard = XcbKeyboard::open();
    if (!m_keyboard)
        return false;
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_keyboard->connection(), &xcb_test_id);
    if (!xtest || !xtest->present) {
        m_keyboard.reset();
        return false;
    }
    return true;
}

void XTestKeySynthesizer::send(xcb_keysym_t symbol, bool control)
{
    if (!connectToServer())
        return;
    m_keyboard->reloadKeyMap();
    const std::optional<xcb_keycode_t> key = m_keyboard->keycodeFor(symbol);
    std::optional<xcb_keycode_t> controlKey;
    if (control) {
        controlKey = m_keyboard->keycodeFor(controlLeftSymbol);
        if (!controlKey)
            controlKey = m_keyboard->keycodeFor(controlRightSymbol);
    }
    if (!key || (control && !controlKey))
        return;
    xcb_connection_t *connection = m_keyboard->connection();

    // Release the modifiers held now. The server refuses to release a key that only another
    // device (the physical keyboard) holds; such a key is not pressed again afterwards either.
    const std::vector<xcb_keycode_t> held = m_keyboard->heldModifierKeys();
    std::vector<xcb_keycode_t> released;
    if (!held.empty()) {
        for (const xcb_keycode_t code : held)
            fake(connection, XCB_KEY_RELEASE, code);
        m_keyboard->sync();
        const std::array<uint8_t, 32> pressed = m_keyboard->pressedKeys();
        std::copy_if(held.begin(), held.end(), std::back_inserter(released),
                     [&](xcb_keycode_t code) { return !XcbKeyboard::isPressed(pressed, code); });
    }

    if (controlKey)
        fake(connection, XCB_KEY_PRESS, *controlKey);
    fake(connection, XCB_KEY_PRESS, *key);
    fake(connection, XCB_KEY_RELEASE, *key);
    if (controlKey)
        fake(connection, XCB_KEY_RELEASE, *controlKey);
    for (const xcb_keycode_t code : released)
        fake(connection, XCB_KEY_PRESS, code);
    m_keyboard->sync();
}

std::shared_ptr<KeySynthesizer> createKeySynthesizer()
{
    return std::make_shared<XTestKeySynthesizer>();
}

} // namespace kelvo
