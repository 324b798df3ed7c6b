/*
 * Keeps the host's permission statuses in a notifier. build stores the service, installs a
 * lifecycle listener that refreshes on reactivation, and queues the first refresh. refresh runs
 * all three checks and stores either the statuses or the caught error, merged with the previous
 * state through keepingValueOf. Requests await the service call and then refresh; the settings
 * openers only forward to the service.
 */
#include "core/providers/permissions_provider.h"

#include "platform/async/detached_task.h"

namespace kelvo {

AsyncValue<AppPermissions> PermissionsNotifier::build(Ref &ref)
{
    m_service = ref.watch(permissionServiceProvider);
    // The listener lives in m_listener and is reset at dispose, so its refreshes end with the
    // holder.
    m_listener = std::make_unique<AppLifecycleListener>([this] { runDetached(refresh()); });
    ref.onDispose([this] { m_listener.reset(); });
    // The first reading starts at the next event-loop turn: the host may answer at once, and a
    // build cannot set its own state.
    QMetaObject::invokeMethod(ref.context(), [this] { runDetached(refresh()); }, Qt::QueuedConnection);
    return AsyncValue<AppPermissions>::loading();
}

QCoro::Task<> PermissionsNotifier::refresh()
{
    // The guard is held across the awaits, and mounted() is checked afterwards because the holder
    // can be disposed while the checks run.
    const RefGuard guard = this->guard();
    AsyncValue<AppPermissions> next;
    try {
        next = AsyncValue<AppPermissions>::data(co_await fetchAllStatuses(m_service));
    } catch (...) {
        next = AsyncValue<AppPermissions>::error(AsyncError::current());
    }
    if (!mounted())
        co_return;
    setState(next.keepingValueOf(state()));
}

QCoro::Task<> PermissionsNotifier::requestAccessibility()
{
    return requestThenRefresh(m_service.requestAccessibility());
}

QCoro::Task<> PermissionsNotifier::requestMicrophone()
{
    return requestThenRefresh(m_service.requestMicrophone());
}

QCoro::Task<> PermissionsNotifier::requestScreenRecording()
{
    return requestThenRefresh(m_service.requestScreenRecording());
}

QCoro::Task<> PermissionsNotifier::openAccessibilitySettings()
{
    return m_service.openAccessibilitySettings();
}

QCoro::Task<> PermissionsNotifier::openMicrophoneSettings()
{
    return m_service.openMicrophoneSettings();
}

QCoro::Task<> PermissionsNotifier::openScreenRecordingSettings()
{
    return m_service.openScreenRecordingSettings();
}

QCoro::Task<AppPermissions> PermissionsNotifier::fetchAllStatuses(PermissionsService service)
{
    AppPermissions permissions;
    // The checks are awaited one after another; the first one that throws ends the fetch, and
    // refresh turns that into an error state.
    permissions.accessibility = co_await service.checkAccessibility();
    permissions.microphone = co_await service.checkMicrophone();
    permissions.screenRecording = co_await service.checkScreenRecording();
    co_return permissions;
}

QCoro::Task<> PermissionsNotifier::requestThenRefresh(QCoro::Task<bool> request)
{
    const RefGuard guard = this->guard();
    co_await std::move(request);
    if (!mounted())
        co_return;
    co_await refresh();
}

} // namespace kelvo
