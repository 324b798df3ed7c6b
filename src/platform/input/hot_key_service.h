#pragma once

#include "platform/input/physical_key.h"

#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kelvo {

// One registration with the hot-key service; 0 is never handed out.
using HotKeyHandle = quint64;

// System-wide hot keys: a key combination pressed in any application calls its callback.
class HotKeyService
{
public:
    using PressCallback = std::function<void()>;

    virtual ~HotKeyService() = default;

    // Registers the combination. From then on `onPress` runs on the UI thread once per physical
    // press (a held key's auto-repeat does not run it again; the release does nothing); the
    // service does not wait for it. Throws InputError, naming the key, when the keyboard map
    // cannot produce the key, when another application holds the combination, or when there is
    // no X server. The same combination may be registered more than once here; each callback runs.
    virtual QCoro::Task<HotKeyHandle> registerHotKey(HotKeyDefinition definition, PressCallback onPress) = 0;

    // Ends a registration: its callback never runs again, and the combination is released for
    // other applications once no registration uses it. An unknown handle does nothing.
    virtual void unregisterHotKey(HotKeyHandle handle) = 0;
};

// The platform's hot-key service (X11: key grabs on the root window).
std::shared_ptr<HotKeyService> createHotKeyService();

} // namespace kelvo
