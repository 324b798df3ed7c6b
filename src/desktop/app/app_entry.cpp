/*
 * Wires this platform's concrete services into the start-up: each StartupServices member becomes a
 * lambda over the build settings, Firebase, the connectivity monitor, the preference store or the
 * window manager, so kelvoMain can call them in its own order. runApp installs the error hooks
 * first and then launches kelvoMain detached, so a failure of the start-up itself reaches the
 * asynchronous hook. The self-updater and its prompt are process-wide objects created at first use
 * by processUpdater.
 */
#include "desktop/app/app_entry.h"

#include "core/repositories/firebase_auth_repository.h"
#include "core/services/recording_folder.h"
#include "desktop/app/application_shell.h"
#include "desktop/app/error_hooks.h"
#include "desktop/updater/update_dialog_prompt.h"
#include "platform/async/detached_task.h"
#include "platform/config/build_settings.h"
#include "platform/firebase/auth/firebase_auth.h"
#include "platform/firebase/firebase_app.h"
#include "platform/net/connectivity_monitor.h"
#include "platform/system/app_version.h"
#include "platform/system/qsettings_preference_store.h"
#include "platform/updater/linux/feed_updater.h"
#include "platform/window/window_manager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace kelvo {

namespace {

QString runningVersion()
{
    // The version set on the application object wins; when the host set none (empty),
    // applicationVersion() supplies it instead.
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? applicationVersion() : version;
}

// The self-updater of the process: made at its first use, kept for the life of the process.
std::shared_ptr<AppUpdater> processUpdater()
{
    // Never destroyed: its timer must not outlive the application object at exit.
    static auto *prompt = new UpdateDialogPrompt;
    // A heap-held shared_ptr that is never freed, so every call returns the same FeedUpdater and
    // the process always keeps one reference; the prompt handed to it lives for the process too.
    static auto *updater = new std::shared_ptr<FeedUpdater>(std::make_shared<FeedUpdater>(runningVersion(), *prompt));
    return *updater;
}

} // namespace

StartupServices platformStartupServices(QWidget *mainWindow, QList<Override> extraOverrides)
{
    const BuildSettings &settings = BuildSettings::current();
    StartupServices services;
    // The feed address is captured by value when the services are built, while the environment
    // below is read again from the build settings at each call.
    services.fetchFeed = [feedUrl = settings.feedUrl] { return fetchDsnAndLatestVersion(feedUrl); };
    services.startErrorReporting = [](reporting::ReportingOptions options, reporting::AppRunner runner) {
        // The build's environment always overrides whatever environment the caller put into the
        // options.
        options.environment = BuildSettings::current().environment;
        return reporting::startErrorReporting(std::move(options), std::move(runner));
    };
    services.defaultDsn = settings.defaultDsn;
    services.feedUrl = settings.feedUrl;
    // A fresh monitor per check; it is destroyed as soon as the result has been returned.
    services.checkConnectivity = [] { return ConnectivityMonitor::create()->checkConnectivity(); };
    services.runningVersion = runningVersion;
    services.updater = processUpdater;
    // Initialisation itself is synchronous; the coroutine only gives it the Task shape that the
    // start-up awaits.
    services.initializeFirebase = []() -> QCoro::Task<> {
        FirebaseApp::initializeApp(BuildSettings::current().firebase);
        co_return;
    };
    services.signOutFirebase = []() -> QCoro::Task<> {
        QCoro::Task<> signingOut = FirebaseApp::instance().auth().signOut();
        co_await std::move(signingOut);
    };
    services.signOutGoogle = [] { return FirebaseAuthRepository::signOutGoogle(); };
    services.openPreferences = []() -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
        co_return std::make_shared<QSettingsPreferenceStore>(QSettingsPreferenceStore::defaultFilePath());
    };
    services.cleanupRecordings = [] { return cleanupRecordingTempFiles(); };
    services.windowManager = [] { return WindowManager::instance(); };
    // The window is held as a QPointer, so if the host deleted it before the start-up finished,
    // the application is simply not run.
    services.runApplication = [window = QPointer<QWidget>(mainWindow), extraOverrides](
                                  StartedApplication kind, std::shared_ptr<PreferenceStore> preferences) {
        if (window)
            ApplicationShell::run(window, kind, std::move(preferences), extraOverrides);
    };
    return services;
}

void runApp(QWidget *mainWindow)
{
    installErrorHooks(platformErrorHookServices());
    // Order matters: the hooks must exist before kelvoMain can fail, since its detached failure
    // goes to the asynchronous hook.
    runDetached(kelvoMain(platformStartupServices(mainWindow)));
}

} // namespace kelvo
