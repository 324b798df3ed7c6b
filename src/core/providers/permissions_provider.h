#pragma once

#include "core/models/app_permissions.h"
#include "core/services/permissions_service.h"
#include "platform/state/state.h"
#include "platform/system/app_lifecycle_listener.h"

#include <memory>

namespace kelvo {

// The client of the permissions channel, made anew whenever it is next needed. It is a small
// value (the channel); copies talk to the same host.
inline const auto permissionServiceProvider =
    Provider<PermissionsService>::autoDispose([](Ref &) { return PermissionsService(); });

// The three permissions as the host last reported them: loading until the first reading, then
// the permissions or the error of the check that failed. Read again each time the application
// becomes active again and after each request; a re-read keeps the previous state until its
// result arrives, and the result that arrives last wins.
class PermissionsNotifier final : public Notifier<AsyncValue<AppPermissions>>
{
public:
    AsyncValue<AppPermissions> build(Ref &ref) override;

    // Reads the three permissions again; the state becomes the result or the error.
    QCoro::Task<> refresh();

    // The service's request, then a refresh. A failing request throws and skips the refresh.
    QCoro::Task<> requestAccessibility();
    QCoro::Task<> requestMicrophone();
    QCoro::Task<> requestScreenRecording();

    // The service's operation; no refresh follows.
    QCoro::Task<> openAccessibilitySettings();
    QCoro::Task<> openMicrophoneSettings();
    QCoro::Task<> openScreenRecordingSettings();

private:
    // The three checks in the order accessibility, microphone, screen recording, one at a time.
    static QCoro::Task<AppPermissions> fetchAllStatuses(PermissionsService service);
    QCoro::Task<> requestThenRefresh(QCoro::Task<bool> request);

    PermissionsService m_service;
    std::unique_ptr<AppLifecycleListener> m_listener;
};

inline const auto permissionsProvider = NotifierProvider<PermissionsNotifier>::autoDispose();

} // namespace kelvo
