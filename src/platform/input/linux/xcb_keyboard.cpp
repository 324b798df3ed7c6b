#include "platform/input/linux/xcb_keyboard.h"

#include <algorithm>
#include <cstdlib>

namespace kelvo {

namespace {

constexpr xcb_keysym_t numLockSymbol = 0xff7f;
constexpr xcb_keysym_t capsLockSymbol = 0xffe5;
constexpr xcb_keysym_t shiftLockSymbol = 0xffe6;

template<typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template<typename Reply>
ReplyPointer<Reply> own(Reply *reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

} // namespace

xcb_keysym_t physicalKeySymbol(PhysicalKey key)
{
    switch (key) {
    case PhysicalKey::NumpadMultiply: return 0xffaa;
    case PhysicalKey::NumpadAdd: return 0xffab;
    case PhysicalKey::NumpadSubtract: return 0xffad;
    case PhysicalKey::NumpadDivide: return 0xffaf;
    default: return 0xffbe + (int(key) - int(PhysicalKey::F1)); // F1 to F12
    }
}

void XcbKeyboard::KeySymbolsDeleter::operator()(xcb_key_symbols_t *symbols) const
{
    xcb_key_symbols_free(symbols);
}

std::unique_ptr<XcbKeyboard> XcbKeyboard::open()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<XcbKeyboard>(new XcbKeyboard(connection, screens.data->root));
}

XcbKeyboard::XcbKeyboard(xcb_connection_t *connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root)
{
}

XcbKeyboard::~XcbKeyboard()
{
    m_symbols.reset();
    xcb_disconnect(m_connection);
}

void XcbKeyboard::reloadKeyMap()
{
    m_symbols.reset(xcb_key_symbols_alloc(m_connection));
}

std::optional<xcb_keycode_t> XcbKeyboard::keycodeFor(xcb_keysym_t symbol)
{
    if (!m_symbols)
        reloadKeyMap();
    if (!m_symbols)
        return std::nullopt;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols.get(), symbol);
    if (!codes)
        return std::nullopt;
    std::optional<xcb_keycode_t> found;
    for (xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL; ++code) {
        if (xcb_key_symbols_get_keysym(m_symbols.get(), *code, 0) == symbol) {
            found = *code;
            break;
        }
        if (!found)
            found = *code;
    }
    std::free(codes);
    return found;
}

std::vector<XcbKeyboard::ModifierRow> XcbKeyboard::modifierRows()
{
    std::vector<ModifierRow> rows;
    auto reply = own(xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!reply)
        return rows;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perRow = reply->keycodes_per_modifier;
    for (int row = 0; row < 8; ++row) {
        ModifierRow modifier{uint16_t(1u << row), {}};
        for (int i = 0; i < perRow; ++i) {
            if (const xcb_keycode_t code = codes[row * perRow + i])
                modifier.keys.push_back(code);
        }
        rows.push_back(std::move(modifier));
    }
    return rows;
}

uint16_t XcbKeyboard::numLockMask()
{
    const std::optional<xcb_keycode_t> numLock = keycodeFor(numLockSymbol);
    if (!numLock)
        return 0;
    for (const ModifierRow &row : modifierRows()) {
        if (std::find(row.keys.begin(), row.keys.end(), *numLock) != row.keys.end())
            return row.mask;
    }
    return 0;
}

std::vector<xcb_keycode_t> XcbKeyboard::heldModifierKeys()
{
    const uint16_t numLock = numLockMask();
    if (!m_symbols)
        return {};
    const std::array<uint8_t, 32> pressed = pressedKeys();
    std::vector<xcb_keycode_t> held;
    for (const ModifierRow &row : modifierRows()) {
        if (row.mask == XCB_MOD_MASK_LOCK || row.mask == numLock)
            continue;
        for (xcb_keycode_t code : row.keys) {
            const xcb_keysym_t symbol = xcb_key_symbols_get_keysym(m_symbols.get(), code, 0);
            if (symbol == capsLockSymbol || symbol == shiftLockSymbol || symbol == numLockSymbol)
                continue;
            if (isPressed(pressed, code) && std::find(held.begin(), held.end(), code) == held.end())
                held.push_back(code);
        }
    }
    return held;
}

std::array<uint8_t, 32> XcbKeyboard::pressedKeys()
{
    std::array<uint8_t, 32> keys{};
    auto reply = own(xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    if (reply)
        std::copy(std::begin(reply->keys), std::end(reply->keys), keys.begin());
    return keys;
}

void XcbKeyboard::sync()
{
    own(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

} // namespace kelvo
