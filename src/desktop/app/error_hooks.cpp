#include "desktop/app/error_hooks.h"

#include "core/providers/connectivity_provider.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"
#include "platform/net/connectivity_monitor.h"
#include "platform/reporting/error_reporting.h"
#include "platform/system/app_restarter.h"

#include <QTimer>

#include <chrono>

namespace kelvo {

namespace {

using namespace std::chrono_literals;

// How long a restart waits for the report of its error to be sent.
constexpr auto reportFlushBound = 2000ms;

ErrorHookServices &services()
{
    static ErrorHookServices hookServices;
    return hookServices;
}

RestartBlocker &restartBlocker()
{
    static RestartBlocker blocker;
    return blocker;
}

QCoro::Task<> flushThenRestart()
{
    try {
        QCoro::Task<bool> flushed = reporting::flushReports(reportFlushBound);
        co_await std::move(flushed);
    } catch (...) {
        consoleLog(QStringLiteral("Error reports could not be sent before the restart: ")
                   + describeException(std::current_exception()));
    }
    if (services().restart)
        services().restart();
}

// Restarts without waiting, unless a recording would be lost. The report of the error is queued
// by the caller first; the restart lets it go out (bounded) before the process ends.
void restartUnlessRecording()
{
    if (const RestartBlocker &blocker = restartBlocker()) {
        if (std::optional<QString> reason = blocker()) {
            consoleLog(QStringLiteral("Not restarting the application: ") + *reason);
            return;
        }
    }
    QTimer::singleShot(0, [] { runDetached(flushThenRestart()); });
}

} // namespace

void installErrorHooks(ErrorHookServices hookServices)
{
    services() = std::move(hookServices);
    setAsyncErrorHook(reporting::withErrorReports(handleAsyncError));
}

void setRestartBlocker(RestartBlocker blocker)
{
    restartBlocker() = std::move(blocker);
}

void handleUiFrameworkError(const AsyncError &error)
{
    // The error reported before the hook proper, as the framework's integration does.
    reporting::captureException(error, reporting::ExceptionMechanism{QStringLiteral("qt.event"), false});
    consoleLog(QStringLiteral("Exception caught by the UI framework: ") + error.message);
    consoleLog(QStringLiteral("\n\nUI framework error: ") + error.message);
    restartUnlessRecording();
}

void handleAsyncError(const AsyncError &error)
{
    consoleLog(QStringLiteral("Error: ") + error.message);
    const Connectivity connectivity = services().checkConnectivity ? services().checkConnectivity() : Connectivity{};
    if (!isOffline(connectivity))
        restartUnlessRecording();
}

ErrorHookServices platformErrorHookServices()
{
    ErrorHookServices hookServices;
    hookServices.checkConnectivity = [] {
        static std::unique_ptr<ConnectivityMonitor> monitor = ConnectivityMonitor::create();
        return monitor->checkConnectivity();
    };
    hookServices.restart = [] {
        try {
            return AppRestarter::instance()->restartAfterError();
        } catch (...) {
            consoleLog(QStringLiteral("Restarting the application failed: ")
                       + describeException(std::current_exception()));
            return false;
        }
    };
    return hookServices;
}

} // namespace kelvo
