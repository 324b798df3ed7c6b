#pragma once

#include "platform/net/connectivity.h"
#include "platform/reporting/error_reporting.h"
#include "platform/updater/update_feed.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kelvo {

class AppUpdater;
class PreferenceStore;
class WindowManager;

// What the start-up runs once it has looked around.
enum class StartedApplication {
    Offline,        // no connection: the no-connection screen alone
    UpdateRequired, // the feed names a newer version: the update-required screen alone
    Application,    // the routed application in its root state scope
};

// Everything the start-up reaches outside itself, so that a test can stand in for each part.
// platformStartupServices() gives the real ones.
struct StartupServices
{
    std::function<QCoro::Task<FeedResult>()> fetchFeed;
    std::function<QCoro::Task<>(reporting::ReportingOptions, reporting::AppRunner)> startErrorReporting;
    QString defaultDsn;
    QUrl feedUrl;
    std::function<Connectivity()> checkConnectivity;
    std::function<QString()> runningVersion;
    std::function<std::shared_ptr<AppUpdater>()> updater;
    std::function<QCoro::Task<>()> initializeFirebase;
    std::function<QCoro::Task<>()> signOutFirebase;
    std::function<QCoro::Task<>()> signOutGoogle;
    std::function<QCoro::Task<std::shared_ptr<PreferenceStore>>()> openPreferences;
    std::function<QCoro::Task<>()> cleanupRecordings;
    std::function<std::shared_ptr<WindowManager>()> windowManager;
    // Runs the chosen application (the preference store is null unless it is the routed one).
    std::function<void(StartedApplication, std::shared_ptr<PreferenceStore>)> runApplication;
};

// The start-up after the error hooks: reads the update feed, starts error reporting with its DSN
// (or the default one) and, inside it, the app runner. A failure of the app runner leaves this
// task (the caller runs it detached, so it reaches the asynchronous error hook).
QCoro::Task<> kelvoMain(StartupServices services);

// The app runner alone: connectivity, the version check and the self-updater, Firebase, the
// initial sign-out, the preference store, the recording folder, the window (not awaited), and
// the application.
QCoro::Task<> runStartup(StartupServices services, FeedResult feed);

// The window's set-up at start, each step awaited: ready to show, standard title bar without its
// buttons, out of full screen / maximised / minimised, 800 × 600 centred, minimum 700 × 500,
// transparent, in the task bar, shown and focused. A failed step is printed and the rest go on.
QCoro::Task<> setUpWindow(std::shared_ptr<WindowManager> window);

} // namespace kelvo
