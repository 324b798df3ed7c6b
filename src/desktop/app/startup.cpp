/*
 * Runs the start-up in order: it fetches the update feed, starts error reporting with a DSN chosen
 * from it, and runs the rest inside the reporting runner. runStartup stops at the offline
 * application when there is no connection. Otherwise it updates if required, initialises Firebase,
 * signs out any previous user, opens the preferences, clears the recording temp files, prepares
 * the window and finally runs the chosen application. The window set-up is detached, so the
 * application runs without waiting for it; its steps are awaited one after another, and a refused
 * step is only printed.
 */
#include "desktop/app/startup.h"

#include "core/providers/connectivity_provider.h"
#include "desktop/window/window_request.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"
#include "platform/updater/app_updater.h"
#include "platform/updater/semantic_version.h"
#include "platform/window/window_manager.h"

#include <QColor>

namespace kelvo {

namespace {

constexpr QSize startSize{800, 600};
constexpr QSize startMinimumSize{700, 500};

// Awaits one window step; a refused one is printed and the set-up goes on.
QCoro::Task<> step(QCoro::Task<bool> request, const char *what)
{
    // A false result is not an error: it is printed and the coroutine returns normally, so
    // setUpWindow goes on to the next step.
    const bool done = co_await std::move(request);
    if (!done)
        printWindowRequestFailure(QStringLiteral("the window did not take the step: ") + QString::fromLatin1(what));
}

QCoro::Task<> signOutPreviousUser(const StartupServices &services)
{
    // Firebase signs out first; if it throws, the Google sign-out is skipped and the start-up
    // still continues.
    try {
        QCoro::Task<> firebase = services.signOutFirebase();
        co_await std::move(firebase);
        QCoro::Task<> google = services.signOutGoogle();
        co_await std::move(google);
    } catch (...) {
        consoleLog(QStringLiteral("Error during initial sign out: ") + describeException(std::current_exception()));
    }
}

QCoro::Task<> driveSelfUpdater(const StartupServices &services)
{
    // These steps run one after another with no catch, so a throw from any of them propagates out
    // of runStartup.
    std::shared_ptr<AppUpdater> updater = services.updater();
    QCoro::Task<> address = updater->setFeedUrl(services.feedUrl);
    co_await std::move(address);
    QCoro::Task<> check = updater->checkForUpdates(false);
    co_await std::move(check);
    QCoro::Task<> interval = updater->setScheduledCheckInterval(0);
    co_await std::move(interval);
}

} // namespace

QCoro::Task<> kelvoMain(StartupServices services)
{
    QCoro::Task<FeedResult> fetching = services.fetchFeed();
    const FeedResult feed = co_await std::move(fetching);
    // The DSN is settled before reporting starts, so every later step of the start-up runs under
    // error reporting.
    reporting::ReportingOptions options = reporting::startupReportingOptions(reportingDsn(feed, services.defaultDsn));
    // Copied before the services are moved into the runner, which would otherwise leave this
    // member empty.
    auto startReporting = services.startErrorReporting;
    // The runner owns the services and the feed, so they live as long as the reporting call keeps
    // the runner.
    reporting::AppRunner runner = [services = std::move(services), feed]() { return runStartup(services, feed); };
    QCoro::Task<> reportingAndRunning = startReporting(std::move(options), std::move(runner));
    co_await std::move(reportingAndRunning);
}

QCoro::Task<> runStartup(StartupServices services, FeedResult feed)
{
    // Offline runs the no-connection application with no preference store, and nothing later runs:
    // no update, no Firebase, no window set-up.
    if (isOffline(services.checkConnectivity())) {
        services.runApplication(StartedApplication::Offline, nullptr);
        co_return;
    }

    // A version text that is not a valid semantic version (the feed's or ours) asks for no update.
    const bool updateRequired = isUpdateRequired(feed, services.runningVersion());
    // The update runs before Firebase and the preferences; those steps still follow, and the
    // update-required application is shown at the end.
    if (updateRequired) {
        QCoro::Task<> updating = driveSelfUpdater(services);
        co_await std::move(updating);
    }

    QCoro::Task<> firebase = services.initializeFirebase();
    co_await std::move(firebase);

    QCoro::Task<> signingOut = signOutPreviousUser(services);
    co_await std::move(signingOut);

    QCoro::Task<std::shared_ptr<PreferenceStore>> opening = services.openPreferences();
    std::shared_ptr<PreferenceStore> preferences = co_await std::move(opening);

    QCoro::Task<> cleaning = services.cleanupRecordings();
    co_await std::move(cleaning);

    // The window manager is initialised first; the set-up is then detached, so the application
    // appears without waiting for the window steps.
    std::shared_ptr<WindowManager> window = services.windowManager();
    QCoro::Task<> initializing = window->ensureInitialized();
    co_await std::move(initializing);
    runDetached(setUpWindow(window));

    // Only the routed application receives the preference store; the update-required one gets
    // null.
    services.runApplication(updateRequired ? StartedApplication::UpdateRequired : StartedApplication::Application,
                            updateRequired ? nullptr : std::move(preferences));
}

QCoro::Task<> setUpWindow(std::shared_ptr<WindowManager> window)
{
    {
        // Waits until the window is ready to show before any other step.
        QCoro::Task<> ready = step(window->waitUntilReadyToShow(), "ready to show");
        co_await std::move(ready);
    }
    {
        QCoro::Task<> titleBar = step(window->setTitleBarStyle(TitleBarStyle::Normal, false), "title bar");
        co_await std::move(titleBar);
    }
    // Full-screen, maximised and minimised states are each left first, so the 800×600 size and the
    // centring that follow act on a normal window.
    if (window->isFullScreen()) {
        QCoro::Task<> leave = step(window->setFullScreen(false), "leave full screen");
        co_await std::move(leave);
    }
    if (window->isMaximized()) {
        QCoro::Task<> unmaximize = step(window->unmaximize(), "unmaximize");
        co_await std::move(unmaximize);
    }
    if (window->isMinimized()) {
        QCoro::Task<> restore = step(window->restore(), "restore");
        co_await std::move(restore);
    }
    {
        QCoro::Task<> size = step(window->setSize(startSize), "size");
        co_await std::move(size);
    }
    {
        QCoro::Task<> center = step(window->center(), "centre");
        co_await std::move(center);
    }
    {
        QCoro::Task<> minimum = step(window->setMinimumSize(startMinimumSize), "minimum size");
        co_await std::move(minimum);
    }
    {
        // Alpha 0, a fully transparent background.
        QCoro::Task<> background = step(window->setBackgroundColor(QColor(0, 0, 0, 0)), "background");
        co_await std::move(background);
    }
    {
        QCoro::Task<> taskBar = step(window->setSkipTaskbar(false), "task bar");
        co_await std::move(taskBar);
    }
    {
        // Shown only after its size, position and minimum size are set, then focused.
        QCoro::Task<> show = step(window->show(), "show");
        co_await std::move(show);
    }
    {
        QCoro::Task<> focus = step(window->focus(), "focus");
        co_await std::move(focus);
    }
}

} // namespace kelvo
