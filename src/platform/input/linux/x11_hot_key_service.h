#pragma once

#include "platform/input/hot_key_service.h"

#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>
#include <set>

class QSocketNotifier;

namespace kelvo {

class XcbKeyboard;

// Hot keys on X11: each combination is a passive key grab on the root window, made on a
// connection of our own for every NumLock / CapsLock state. The connection's events are read
// on the UI thread as they arrive.
//
// A press hands the keyboard back at once (the grab would otherwise keep every key, also the
// keys the note insertion types, until the hot key is released). Without the grab the key's
// release goes to the focused window, so the service learns of releases from XInput 2's raw
// key events, which reach it whoever has the keyboard (without XInput 2.1 it reads the
// keyboard state every 10 ms while a hot key is down). A press of a key still down is its
// auto-repeat and runs nothing.
class X11HotKeyService final : public QObject, public HotKeyService
{
    Q_OBJECT

public:
    explicit X11HotKeyService(QObject *parent = nullptr);
    ~X11HotKeyService() override;

    QCoro::Task<HotKeyHandle> registerHotKey(HotKeyDefinition definition, PressCallback onPress) override;
    void unregisterHotKey(HotKeyHandle handle) override;

private:
    struct Combination
    {
        xcb_keycode_t keycode;
        uint16_t modifiers;
        auto operator<=>(const Combination &) const = default;
    };
    struct Registration
    {
        Combination combination;
        PressCallback onPress;
    };

    HotKeyHandle addRegistration(const HotKeyDefinition &definition, PressCallback onPress);
    bool connectToServer();
    bool selectRawKeyReleases();
    std::vector<uint16_t> lockVariants();
    void grab(const Combination &combination, const HotKeyDefinition &definition);
    void ungrab(const Combination &combination);
    bool combinationInUse(const Combination &combination) const;
    void readEvents();
    void scheduleRead();
    void handlePress(const xcb_key_press_event_t &event);
    void pollHeldKeys();

    std::unique_ptr<XcbKeyboard> m_keyboard;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_heldPoll;
    std::map<HotKeyHandle, Registration> m_registrations;
    std::set<xcb_keycode_t> m_held;
    std::optional<uint8_t> m_inputExtension; // XInput's opcode, when raw key releases arrive
    HotKeyHandle m_nextHandle = 1;
};

} // namespace kelvo
