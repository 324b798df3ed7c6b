#include "platform/input/linux/x11_hot_key_service.h"

#include "platform/async/detached_task.h"
#include "platform/input/input_error.h"
#include "platform/input/linux/xcb_keyboard.h"

#include <QSocketNotifier>

#include <xcb/xinput.h>

#include <cstdlib>
#include <vector>

namespace kelvo {

namespace {

constexpr uint16_t hotKeyModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL;

// How often the keyboard state is read while a hot key is held down.
constexpr int heldPollMs = 10;

} // namespace

X11HotKeyService::X11HotKeyService(QObject *parent)
    : QObject(parent)
{
    m_heldPoll.setInterval(heldPollMs);
    connect(&m_heldPoll, &QTimer::timeout, this, &X11HotKeyService::pollHeldKeys);
}

X11HotKeyService::~X11HotKeyService()
{
    if (!m_keyboard)
        return;
    std::set<Combination> grabbed;
    for (const auto &[handle, registration] : m_registrations)
        grabbed.insert(registration.combination);
    m_registrations.clear();
    for (const Combination &combination : grabbed)
        ungrab(combination);
    xcb_flush(m_keyboard->connection());
}

bool X11HotKeyService::connectToServer()
{
    if (m_keyboard && !m_keyboard->broken())
        return true;
    delete m_notifier;
    m_notifier = nullptr;
    m_registrations.clear();
    m_held.clear();
    m_keyboard = XcbKeyboard::open();
    if (!m_keyboard)
        return false;
    if (!selectRawKeyReleases())
        m_inputExtension.reset();
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_keyboard->connection()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11HotKeyService::readEvents);
    return true;
}

bool X11HotKeyService::selectRawKeyReleases()
{
    xcb_connection_t *connection = m_keyboard->connection();
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return false;
    // Raw events reach every client that selected them, also during another client's grab,
    // from XInput 2.1 on. They come from the physical (slave) devices, XTest's among them, and
    // never for auto-repeat.
    xcb_input_xi_query_version_reply_t *version =
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
    const bool recent = version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
    std::free(version);
    if (!recent)
        return false;
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_generic_error_t *error =
        xcb_request_check(connection, xcb_input_xi_select_events_checked(connection, m_keyboard->root(), 1, &mask.head));
    const bool selected = error == nullptr;
    std::free(error);
    if (selected)
        m_inputExtension = extension->major_opcode;
    return selected;
}

QCoro::Task<HotKeyHandle> X11HotKeyService::registerHotKey(HotKeyDefinition definition, PressCallback onPress)
{
    co_return addRegistration(definition, std::move(onPress));
}

HotKeyHandle X11HotKeyService::addRegistration(const HotKeyDefinition &definition, PressCallback onPress)
{
    const QString name = hotKeyDefinitionText(definition);
    if (!connectToServer())
        throw InputError(name + QStringLiteral(": there is no X server to register the hot key with"));
    m_keyboard->reloadKeyMap();
    const std::optional<xcb_keycode_t> keycode = m_keyboard->keycodeFor(physicalKeySymbol(definition.key));
    if (!keycode) {
        throw InputError(name + QStringLiteral(": the keyboard map has no key ") + physicalKeyText(definition.key));
    }
    uint16_t modifiers = 0;
    if (definition.control)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (definition.shift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    const Combination combination{*keycode, modifiers};
    if (!combinationInUse(combination))
        grab(combination, definition);
    const HotKeyHandle handle = m_nextHandle++;
    m_registrations.emplace(handle, Registration{combination, std::move(onPress)});
    scheduleRead();
    return handle;
}

void X11HotKeyService::unregisterHotKey(HotKeyHandle handle)
{
    const auto found = m_registrations.find(handle);
    if (found == m_registrations.end())
        return;
    const Combination combination = found->second.combination;
    m_registrations.erase(found);
    if (!combinationInUse(combination) && m_keyboard && !m_keyboard->broken()) {
        ungrab(combination);
        m_keyboard->sync();
        scheduleRead();
    }
}

bool X11HotKeyService::combinationInUse(const Combination &combination) const
{
    for (const auto &[handle, registration] : m_registrations) {
        if (registration.combination == combination)
            return true;
    }
    return false;
}

std::vector<uint16_t> X11HotKeyService::lockVariants()
{
    std::vector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (const uint16_t numLock = m_keyboard->numLockMask(); numLock && numLock != XCB_MOD_MASK_LOCK) {
        variants.push_back(numLock);
        variants.push_back(numLock | XCB_MOD_MASK_LOCK);
    }
    return variants;
}

void X11HotKeyService::grab(const Combination &combination, const HotKeyDefinition &definition)
{
    xcb_connection_t *connection = m_keyboard->connection();
    std::vector<std::pair<uint16_t, xcb_void_cookie_t>> requests;
    for (const uint16_t locks : lockVariants()) {
        requests.emplace_back(locks, xcb_grab_key_checked(connection, 1, m_keyboard->root(), combination.modifiers | locks,
                                                          combination.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    uint8_t errorCode = 0;
    std::vector<uint16_t> granted;
    for (const auto &[locks, cookie] : requests) {
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            if (!errorCode)
                errorCode = error->error_code;
            std::free(error);
        } else {
            granted.push_back(locks);
        }
    }
    if (!errorCode)
        return;
    for (const uint16_t locks : granted)
        xcb_ungrab_key(connection, combination.keycode, m_keyboard->root(), combination.modifiers | locks);
    m_keyboard->sync();
    scheduleRead();
    const QString name = hotKeyDefinitionText(definition);
    if (errorCode == XCB_ACCESS)
        throw InputError(name + QStringLiteral(" is already in use by another application"));
    throw InputError(name + QStringLiteral(" could not be registered (X error %1)").arg(errorCode));
}

void X11HotKeyService::ungrab(const Combination &combination)
{
    for (const uint16_t locks : lockVariants())
        xcb_ungrab_key(m_keyboard->connection(), combination.keycode, m_keyboard->root(), combination.modifiers | locks);
}

// Replies read events into the connection's queue without waking the socket notifier; a read
// after each exchange hands those over too.
void X11HotKeyService::scheduleRead()
{
    QMetaObject::invokeMethod(this, &X11HotKeyService::readEvents, Qt::QueuedConnection);
}

void X11HotKeyService::readEvents()
{
    if (!m_keyboard)
        return;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_keyboard->connection())) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            handlePress(*reinterpret_cast<xcb_key_press_event_t *>(event));
        } else if (type == XCB_GE_GENERIC && m_inputExtension) {
            const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
            if (generic->extension == *m_inputExtension && generic->event_type == XCB_INPUT_RAW_KEY_RELEASE)
                m_held.erase(xcb_keycode_t(reinterpret_cast<const xcb_input_raw_key_release_event_t *>(event)->detail));
        }
        std::free(event);
        if (!m_keyboard)
            return;
    }
    if (m_keyboard->broken() && m_notifier)
        m_notifier->setEnabled(false);
}

void X11HotKeyService::handlePress(const xcb_key_press_event_t &event)
{
    // Give the keyboard back, so that keys typed while the hot key is down reach the focused
    // window.
    xcb_ungrab_keyboard(m_keyboard->connection(), event.time);
    xcb_flush(m_keyboard->connection());
    if (!m_held.insert(event.detail).second)
        return; // auto-repeat of a key still down
    if (!m_inputExtension && !m_heldPoll.isActive())
        m_heldPoll.start();
    const Combination pressed{event.detail, uint16_t(event.state & hotKeyModifiers)};
    std::vector<PressCallback> callbacks;
    for (const auto &[handle, registration] : m_registrations) {
        if (registration.combination == pressed)
            callbacks.push_back(registration.onPress);
    }
    for (const PressCallback &callback : callbacks) {
        try {
            callback();
        } catch (...) {
            reportAsyncError(AsyncError::current());
        }
    }
}

void X11HotKeyService::pollHeldKeys()
{
    if (!m_keyboard || m_keyboard->broken()) {
        m_held.clear();
        m_heldPoll.stop();
        return;
    }
    const std::array<uint8_t, 32> pressed = m_keyboard->pressedKeys();
    std::erase_if(m_held, [&](xcb_keycode_t code) { return !XcbKeyboard::isPressed(pressed, code); });
    if (m_held.empty())
        m_heldPoll.stop();
    scheduleRead();
}

std::shared_ptr<HotKeyService> createHotKeyService()
{
    return std::make_shared<X11HotKeyService>();
}

} // namespace kelvo
