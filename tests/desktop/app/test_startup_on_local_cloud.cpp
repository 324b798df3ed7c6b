// The whole start-up under a real X server against kelvo-localcloud on loopback: its feed, its
// error-report sink and its sign-in services. The feed's version equal to ours reaches the
// router's login screen; a newer one hands over to the self-updater and runs the
// update-required screen; a thrown error of the running application reaches the sink without
// patient values. Pictures go to build/screenshots/.

#include "../router/gate_fixture.h"
#include "coro_wait.h"
#include "fake_connectivity_monitor.h"
#include "local_cloud_process.h"
#include "recording_updater.h"
#include "x11_display.h"

#include "desktop/app/app_entry.h"
#include "desktop/app/application_shell.h"
#include "desktop/app/error_hooks.h"
#include "desktop/app/router_builder.h"
#include "desktop/features/connection/update_required_screen.h"
#include "desktop/router/go_router.h"
#include "desktop/router/placeholder_page.h"
#include "desktop/router/router_view.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"
#include "platform/reporting/error_reporting.h"
#include "platform/system/app_version.h"
#include "platform/system/qsettings_preference_store.h"
#include "platform/window/displays.h"
#include "platform/window/window_manager.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// Upper bound in milliseconds (30 s) for every QTRY_* wait on the start-up, which includes
// launching and talking to the local cloud.
constexpr int kWait = 30000;

// Reads what the local cloud's error-report sink has received so far, leaving the whole reply body
// in *raw so a test can search the bytes themselves for leaked values; returns an empty array,
// with *raw untouched, if the reply does not finish within 10 s.
QJsonArray receivedReports(const test::LocalCloudProcess &cloud, QByteArray *raw)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(cloud.url(QStringLiteral("/localcloud/error-reports"))));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        return {};
    *raw = reply->readAll();
    delete reply;
    // Only a JSON object with a "reports" array counts: a body that does not parse, or lacks that
    // key, gives an empty array, so a count of zero means "none or unreadable".
    return QJsonDocument::fromJson(*raw).object().value(QStringLiteral("reports")).toArray();
}

// Throws only after a co_await, from inside the coroutine that runDetached drives; the message
// holds a patient's name, record number and a token that the test later looks for in the sink's
// raw body.
QCoro::Task<> failingSave()
{
    co_await QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
    throw std::runtime_error("Failed to save section hpi of patient p-17 at "
                             "http://127.0.0.1/notes?name=Jane%20Doe&mrn=MRN-4711&token=secret-token");
}

} // namespace

// Each test starts its own local cloud, runs kelvoMain detached on a freshly made, shown window,
// and then only observes: the shell under the window, its router, the recorded updater calls and
// the DSN reporting was started with.
class TestStartupOnLocalCloud : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // The host window the shell is created in; made and shown in init and destroyed in cleanup, so
    // no shell carries over between tests.
    std::unique_ptr<QWidget> m_window;
    std::shared_ptr<test::FakeConnectivityMonitor> m_monitor;
    // Filled by every RecordingUpdater that services() hands out; the update test compares it with
    // the exact expected calls.
    QStringList m_updaterCalls;
    // The DSN that error reporting was really started with, captured by the wrapper in services().
    QString m_reportingDsn;
    // Incremented by the restart hook installed in initTestCase; reset to zero in init.
    int m_restarts = 0;

    // The platform's start-up, with the test's updater, preference file, connectivity and restart.
    StartupServices services(const test::LocalCloudProcess &cloud)
    {
        // The settings come from the running cloud process (its feed URL and default DSN among
        // them) and are made current before the platform services are built.
        BuildSettings settings = cloud.settings();
        BuildSettings::setCurrent(settings);
        m_monitor = std::make_shared<test::FakeConnectivityMonitor>();
        QList<Override> overrides{
            connectivityMonitorProvider.overrideWithValue(std::shared_ptr<ConnectivityMonitor>(m_monitor))};
        StartupServices s = platformStartupServices(m_window.get(), overrides);
        // Not the feed's: the DSN reporting starts with must come from the feed.
        s.defaultDsn = QStringLiteral("https://00000000000000000000000000000000@127.0.0.1:9/1");
        auto start = s.startErrorReporting;
        // The wrapper records the DSN and forwards the options unchanged to the platform's own
        // starter, so reports still reach the local sink.
        s.startErrorReporting = [this, start](reporting::ReportingOptions options, reporting::AppRunner runner) {
            m_reportingDsn = options.dsn;
            return start(std::move(options), std::move(runner));
        };
        s.checkConnectivity = [] { return Connectivity{ConnectivityKind::ethernet}; };
        // The running version is the application's own, so the outcome depends only on the feed:
        // equal gives the login path, "99.0.0" the update path.
        s.runningVersion = [] { return applicationVersion(); };
        m_updaterCalls.clear();
        // Every call makes a new recorder sharing m_updaterCalls; the list is cleared first so a
        // test sees only its own start-up's calls.
        s.updater = [this] { return std::make_shared<test::RecordingUpdater>(m_updaterCalls); };
        const QString preferences = m_folder.filePath(QStringLiteral("preferences.ini"));
        // Preferences live in a file inside the test's temporary folder, reopened by each
        // start-up.
        s.openPreferences = [preferences]() -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
            co_return std::shared_ptr<PreferenceStore>(std::make_shared<QSettingsPreferenceStore>(preferences));
        };
        return s;
    }

    ApplicationShell *shell() const
    {
        // Only a direct child of the window counts; null before kelvoMain has made the shell and
        // after cleanup has destroyed the window.
        return m_window ? m_window->findChild<ApplicationShell *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }

    // Name of the routed screen: a placeholder's own screenName, otherwise the class name after
    // the last "::", e.g. "kelvo::LoginScreen" gives "LoginScreen"; empty while there is no shell,
    // router or content.
    QString shownScreen() const
    {
        ApplicationShell *current = shell();
        if (!current || !current->routerBuilder())
            return {};
        QWidget *content = current->routerBuilder()->routerView()->content();
        if (auto *placeholder = qobject_cast<PlaceholderPage *>(content))
            return placeholder->screenName();
        return content ? QString::fromLatin1(content->metaObject()->className()).section(QStringLiteral("::"), -1) : QString();
    }

    void saveWindowPicture(const QString &name)
    {
        QDir().mkpath(qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/screenshots"));
        // Pictures land in $KELVO_BINARY_DIR/screenshots, e.g. startup-login.png.
        const QString path =
            qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/screenshots/startup-%1.png").arg(name);
        // A failing QVERIFY here returns from this helper only; the calling test then carries on.
        QVERIFY(m_window->grab().save(path));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Points TMPDIR into the test's folder, so temporary files the start-up makes end up
        // there.
        qputenv("TMPDIR", m_folder.path().toUtf8());
        ErrorHookServices hooks;
        hooks.checkConnectivity = [] { return Connectivity{ConnectivityKind::ethernet}; };
        // Counts the restart instead of relaunching, and reports it as done.
        hooks.restart = [this] {
            ++m_restarts;
            return true;
        };
        // Installed once for the whole test case, not per test; only m_restarts is reset between
        // tests.
        installErrorHooks(hooks);
    }

    void init()
    {
        m_restarts = 0;
        Displays::setInstance(createDisplays());
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(QStringLiteral("Kelvo"));
        m_window->setAttribute(Qt::WA_TranslucentBackground);
        std::shared_ptr<WindowManager> manager = createWindowManager(m_window.get());
        manager->setRequestBound(10s);
        WindowManager::setInstance(manager);
        // As the host does before it runs the application.
        m_window->show();
    }

    void cleanup()
    {
        m_window.reset();
        // Clears the reporting client, so the next test's start-up installs its own against its
        // own cloud.
        reporting::setErrorReportingClient(nullptr);
    }

    // The feed offers our own version: the router's first screen, signed out, is the login screen.
    void reachesLoginScreen()
    {
        test::LocalCloudProcess cloud;
        QString error;
        QVERIFY2(cloud.start(&error), qPrintable(error));
        // Capturing starts before kelvoMain, so the console text printed for the thrown error
        // later is caught.
        ConsoleLogCapture console;
        // runDetached returns at once; everything below waits on conditions with QTRY.
        runDetached(kelvoMain(services(cloud)));

        QTRY_VERIFY_WITH_TIMEOUT(shell() && shell()->routerBuilder(), kWait);
        QCOMPARE(shell()->kind(), StartedApplication::Application);
        QTRY_COMPARE_WITH_TIMEOUT(shell()->scope()->read(goRouterProvider)->state().uri, QStringLiteral("/login"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(shownScreen(), QStringLiteral("LoginScreen"), kWait);
        // The feed offers the running version, so the self-updater is never asked for.
        QVERIFY(m_updaterCalls.isEmpty());
        // Equals the cloud's DSN rather than the default set in services(), so it came from the
        // feed.
        QCOMPARE(m_reportingDsn, cloud.settings().defaultDsn);

        // The window set-up ran on: shown, 800 × 600 at least as large as its minimum.
        std::shared_ptr<WindowManager> manager = WindowManager::instance();
        QTRY_VERIFY_WITH_TIMEOUT(manager->isVisible() && manager->isFocused(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(manager->size(), QSize(800, 600), kWait);
        QVERIFY(!manager->isSkipTaskbar());
        saveWindowPicture(QStringLiteral("login"));

        // A thrown error of the running application is printed, reported without patient values
        // and restarts the application (online, nothing recording).
        QByteArray raw;
        // Counted first, so reports sent earlier in the start-up don't affect the check.
        const int before = receivedReports(cloud, &raw).size();
        runDetached(failingSave());
        // One restart shows the installed error hooks handled the thrown error.
        QTRY_COMPARE_WITH_TIMEOUT(m_restarts, 1, kWait);
        QVERIFY(console.contains(QStringLiteral("--- SENTRY CAPTURED ERROR ---")));
        QTRY_COMPARE_WITH_TIMEOUT(receivedReports(cloud, &raw).size(), before + 1, kWait);
        // Searched in the raw bytes, so a value hidden in any field of any report still fails the
        // test.
        for (const char *secret : {"Jane", "Doe", "MRN-4711", "secret-token"})
            QVERIFY2(!raw.contains(secret), secret);
    }

    // A newer version in the feed: the self-updater's three calls, then the update-required screen.
    void newerFeedVersionRequiresUpdate()
    {
        // A feed version far newer than the running one.
        test::LocalCloudProcess cloud{{QStringLiteral("--feed-version"), QStringLiteral("99.0.0")}};
        QString error;
        QVERIFY2(cloud.start(&error), qPrintable(error));
        runDetached(kelvoMain(services(cloud)));

        QTRY_VERIFY_WITH_TIMEOUT(shell(), kWait);
        QCOMPARE(shell()->kind(), StartedApplication::UpdateRequired);
        QVERIFY(shell()->findChild<UpdateRequiredScreen *>());
        // The update-required shell builds no scope, so no routed application exists.
        QVERIFY(!shell()->scope());
        // Order matters: feed URL first, then a foreground check, then an interval of 0.
        QCOMPARE(m_updaterCalls, (QStringList{QStringLiteral("updater feed ") + cloud.settings().feedUrl.toString(),
                                              QStringLiteral("updater check foreground"), QStringLiteral("updater interval 0")}));
        QCOMPARE(m_reportingDsn, cloud.settings().defaultDsn);
        std::shared_ptr<WindowManager> manager = WindowManager::instance();
        QTRY_VERIFY_WITH_TIMEOUT(manager->isVisible(), kWait);
        // A fixed pause before the picture, since no condition says the screen has been drawn.
        QTest::qWait(300);
        saveWindowPicture(QStringLiteral("update-required"));
    }
};

KELVO_X11_TEST_MAIN(TestStartupOnLocalCloud)
#include "test_startup_on_local_cloud.moc"
