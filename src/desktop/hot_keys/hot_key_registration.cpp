/*
 * Delays registration with a Clock timer, then registers through a detached coroutine that shares
 * only a State with the object. The coroutine takes copies of the service, definition and
 * callback, so it can finish after the object is gone. The disposed flag tells it to release a
 * late handle at once.
 */
#include "desktop/hot_keys/hot_key_registration.h"

#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

namespace kelvo {


HotKeyRegistration::HotKeyRegistration(std::shared_ptr<HotKeyService> service, HotKeyDefinition definition,
                                       HotKeyService::PressCallback onPress)
    : m_service(std::move(service))
    , m_definition(definition)
    , m_onPress(std::move(onPress))
{
    m_timer = Clock::instance().startTimer(registrationDelay, [this] { registerNow(); });
}

// The timer is cancelled first so registerNow never runs on a destroyed object; a handle of 0
// means nothing is registered yet.
HotKeyRegistration::~HotKeyRegistration()
{
    consoleLog(QStringLiteral("Disposing hotkey for ") + hotKeyDefinitionText(m_definition));
    m_timer.cancel();
    m_state->disposed = true;
    if (m_state->handle != 0)
        m_service->unregisterHotKey(m_state->handle);
}

void HotKeyRegistration::registerNow()
{
    consoleLog(QStringLiteral("Registering hotkey"));
    // Copies and the shared State are passed rather than this, so the task does not rely on the
    // object living on.
    runDetached(registerWith(m_service, m_definition, m_onPress, m_state));
}

QCoro::Task<> HotKeyRegistration::registerWith(std::shared_ptr<HotKeyService> service, HotKeyDefinition definition,
                                               HotKeyService::PressCallback onPress, std::shared_ptr<State> state)
{
    QString failure;
    HotKeyHandle handle = 0;
    try {
        QCoro::Task<HotKeyHandle> registration = service->registerHotKey(definition, std::move(onPress));
        // Only std::exception is caught; on failure the handle stays 0 and the combination stays
        // inactive.
        handle = co_await std::move(registration);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isNull()) {
        consoleLog(QStringLiteral("Error registering hotkey: ") + failure);
        co_return;
    }
    // Destroyed while the service was working: the fresh handle is released instead of kept.
    if (state->disposed) {
        service->unregisterHotKey(handle);
        co_return;
    }
    state->handle = handle;
    consoleLog(QStringLiteral("Hotkey registered successfully for ") + hotKeyDefinitionText(definition));
}

} // namespace kelvo
