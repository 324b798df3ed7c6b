// The start-up's order against stand-ins for everything it reaches: the feed and its DSN, the
// offline application, the self-updater's three calls before Firebase, the initial sign-out's
// guard, the window set-up, failures that leave the start-up, and both error hooks (with their
// refusal to restart while a recording would be lost).

#include "coro_wait.h"
#include "fake_window_manager.h"
#include "recording_updater.h"

#include "desktop/app/error_hooks.h"
#include "desktop/app/kelvo_application.h"
#include "desktop/app/startup.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"
#include "platform/system/preference_store.h"

#include <QtTest>

#include <stdexcept>

using namespace kelvo;
using namespace kelvo::test;

namespace {

using OptionalText = std::optional<QString>;
// Distinct fixed values, so a test can tell whether reporting received the default DSN or the
// feed's.
const QString kDefaultDsn = QStringLiteral("https://0123456789abcdef0123456789abcdef@reports.kelvo.test/1");
const QString kFeedDsn = QStringLiteral("https://fedcba9876543210fedcba9876543210@feed.kelvo.test/1");
const QUrl kFeedUrl(QStringLiteral("https://kelvo.test/appcast.xml"));

// Answers every read with nothing and drops every write; openPreferences hands one back so the run
// receives a non-null store.
class EmptyStore final : public PreferenceStore
{
public:
    std::optional<QString> text(const QString &) const override { return std::nullopt; }
    std::optional<bool> flag(const QString &) const override { return std::nullopt; }
    std::optional<double> real(const QString &) const override { return std::nullopt; }
    bool contains(const QString &) const override { return false; }
    void setText(const QString &, const QString &) override {}
    void setFlag(const QString &, bool) override {}
    void setReal(const QString &, double) override {}
    void remove(const QString &) override {}
};

// Stand-ins that write each step into one log.
struct Harness
{
    QStringList log;
    // Returned as a copy by fetchFeed; each test sets it before starting kelvoMain.
    FeedResult feed;
    // Defaults to an online kind, so the full start-up runs unless a test changes it.
    Connectivity connectivity{ConnectivityKind::ethernet};
    QString running = QStringLiteral("1.2.3");
    // step() throws when its name equals this, after logging it.
    QString failingStep; // a step that throws
    std::shared_ptr<FakeWindowManager> window = std::make_shared<FakeWindowManager>();
    // Stays empty unless runApplication was reached; tests check that it stays empty after a
    // failed step.
    std::optional<StartedApplication> started;
    // Records whether runApplication received a store: true for the normal application, false when
    // an update is required.
    bool startedWithPreferences = false;
    QString reportingDsn;

    // Logging before the throw keeps the failing step as the last log entry, which
    // failedStepLeavesTheStartUp relies on.
    QCoro::Task<> step(QString name)
    {
        log << name;
        if (name == failingStep)
            throw std::runtime_error(("failed: " + name).toStdString());
        co_return;
    }

    // Every lambda captures this, so the Harness must outlive the task that kelvoMain returns.
    StartupServices services()
    {
        StartupServices s;
        s.fetchFeed = [this]() -> QCoro::Task<FeedResult> {
            log << QStringLiteral("feed");
            co_return FeedResult(feed);
        };
        // Records the DSN chosen, then runs and awaits the runner, so the rest of the start-up
        // runs inside reporting and every later entry follows "reporting".
        s.startErrorReporting = [this](reporting::ReportingOptions options, reporting::AppRunner runner) -> QCoro::Task<> {
            log << QStringLiteral("reporting");
            reportingDsn = options.dsn;
            QCoro::Task<> running = runner();
            co_await std::move(running);
        };
        s.defaultDsn = kDefaultDsn;
        s.feedUrl = kFeedUrl;
        s.checkConnectivity = [this] {
            log << QStringLiteral("connectivity");
            return connectivity;
        };
        s.runningVersion = [this] { return running; };
        // Each call makes a new RecordingUpdater writing into the same log, so its calls
        // interleave with the other steps.
        s.updater = [this] { return std::make_shared<RecordingUpdater>(log); };
        s.initializeFirebase = [this] { return step(QStringLiteral("firebase")); };
        s.signOutFirebase = [this] { return step(QStringLiteral("sign out firebase")); };
        s.signOutGoogle = [this] { return step(QStringLiteral("sign out google")); };
        // If the step throws, no store is produced and the exception leaves openPreferences.
        s.openPreferences = [this]() -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
            QCoro::Task<> opening = step(QStringLiteral("preferences"));
            co_await std::move(opening);
            co_return std::shared_ptr<PreferenceStore>(std::make_shared<EmptyStore>());
        };
        s.cleanupRecordings = [this] { return step(QStringLiteral("cleanup")); };
        s.windowManager = [this] {
            log << QStringLiteral("window");
            // The shared FakeWindowManager is returned as its base type; the test keeps its own
            // pointer to read the recorded calls.
            return std::static_pointer_cast<WindowManager>(window);
        };
        s.runApplication = [this](StartedApplication kind, std::shared_ptr<PreferenceStore> preferences) {
            log << QStringLiteral("run");
            started = kind;
            startedWithPreferences = preferences != nullptr;
        };
        return s;
    }
};

// The window set-up's expected call order, in bare names; compared with the fake's calls after
// callNames strips their arguments.
const QStringList kSetUpCalls{
    QStringLiteral("waitUntilReadyToShow"), QStringLiteral("setTitleBarStyle"), QStringLiteral("setSize"),
    QStringLiteral("center"),  QStringLiteral("setMinimumSize"), QStringLiteral("setBackgroundColor"),
    QStringLiteral("setSkipTaskbar"), QStringLiteral("show"), QStringLiteral("focus"),
};

// Keeps the text before the first space, then before the first '('; an entry such as setSize(800,
// 600) becomes setSize.
QStringList callNames(const QStringList &calls)
{
    QStringList names;
    for (const QString &call : calls)
        names << call.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0);
    return names;
}

// Throws from event() on a QEvent::User, so an exception escapes an event handler inside the event
// loop; other events go to QObject as usual.
class Thrower final : public QObject
{
protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("a handler broke");
        return QObject::event(event);
    }
};

} // namespace

// Needed so QTest columns can carry these types.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(kelvo::Connectivity)

class TestStartup : public QObject
{
    Q_OBJECT

    int m_restarts = 0;
    // What the installed hooks' connectivity check reports; init resets it to an online kind.
    Connectivity m_hookConnectivity{ConnectivityKind::wifi};
    // The restart blocker returns this; any value blocks the restart and is printed as the reason.
    std::optional<QString> m_blocked;

    // Five passes let queued continuations and posted events run before a check.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

private slots:
    // The hooks are reinstalled before each test, so they read this test's counters and blocker
    // afresh.
    void init()
    {
        m_restarts = 0;
        m_hookConnectivity = {ConnectivityKind::wifi};
        m_blocked.reset();
        ErrorHookServices hooks;
        hooks.checkConnectivity = [this] { return m_hookConnectivity; };
        hooks.restart = [this] {
            ++m_restarts;
            return true;
        };
        installErrorHooks(hooks);
        setRestartBlocker([this] { return m_blocked; });
    }

    // In these rows an update is required only when both versions are three-part and the feed's is
    // greater: 1.2.4 over 1.2.3 updates, while 1.2.2, 2.0 and dev do not. A feed DSN is used
    // whenever present, even an empty one.
    void choosesApplicationAndDsn_data()
    {
        QTest::addColumn<OptionalText>("feedDsn");
        QTest::addColumn<OptionalText>("latest");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<bool>("update");

        const OptionalText absent;
        QTest::newRow("no feed") << absent << absent << "1.2.3" << kDefaultDsn << false;
        QTest::newRow("feed dsn without update") << OptionalText(kFeedDsn) << OptionalText("1.2.3") << "1.2.3" << kFeedDsn << false;
        QTest::newRow("lower version") << OptionalText(kFeedDsn) << OptionalText("1.2.2") << "1.2.3" << kFeedDsn << false;
        QTest::newRow("patch greater") << absent << OptionalText("1.2.4") << "1.2.3" << kDefaultDsn << true;
        QTest::newRow("empty dsn used as it is") << OptionalText("") << OptionalText("2.0.0") << "1.2.3" << "" << true;
        QTest::newRow("invalid feed version") << absent << OptionalText("2.0") << "1.2.3" << kDefaultDsn << false;
        QTest::newRow("invalid running version") << absent << OptionalText("2.0.0") << "dev" << kDefaultDsn << false;
    }

    void choosesApplicationAndDsn()
    {
        QFETCH(OptionalText, feedDsn);
        QFETCH(OptionalText, latest);
        QFETCH(QString, running);
        QFETCH(QString, dsn);
        QFETCH(bool, update);

        Harness harness;
        harness.feed = FeedResult{feedDsn, latest};
        harness.running = running;
        // kelvoMain is awaited with a 5000 ms timeout.
        waitFor(kelvoMain(harness.services()), 5000);

        QCOMPARE(harness.reportingDsn, dsn);
        // When online, these three always come first, in this order.
        QStringList expected{QStringLiteral("feed"), QStringLiteral("reporting"), QStringLiteral("connectivity")};
        // An update inserts the three updater calls before Firebase, with a scheduled interval of
        // 0.
        if (update)
            expected << QStringLiteral("updater feed ") + kFeedUrl.toString() << QStringLiteral("updater check foreground")
                     << QStringLiteral("updater interval 0");
        expected << QStringLiteral("firebase") << QStringLiteral("sign out firebase") << QStringLiteral("sign out google")
                 << QStringLiteral("preferences") << QStringLiteral("cleanup") << QStringLiteral("window")
                 << QStringLiteral("run");
        QCOMPARE(harness.log, expected);
        QCOMPARE(harness.started, update ? StartedApplication::UpdateRequired : StartedApplication::Application);
        // The update-required screen gets no preferences.
        QCOMPARE(harness.startedWithPreferences, !update);
        // The set-up runs on without being awaited, and in the update-required case too.
        QTRY_COMPARE_WITH_TIMEOUT(callNames(harness.window->calls), kSetUpCalls, 5000);
    }

    void offlineRunsOnlyTheNoConnectionScreen_data()
    {
        QTest::addColumn<Connectivity>("connectivity");
        QTest::newRow("none") << Connectivity{ConnectivityKind::none};
        // A default-constructed Connectivity counts as offline, like none.
        QTest::newRow("empty") << Connectivity{};
    }

    void offlineRunsOnlyTheNoConnectionScreen()
    {
        QFETCH(Connectivity, connectivity);
        Harness harness;
        harness.connectivity = connectivity;
        // A newer 9.0.0 is on offer, yet offline skips the updater entirely: the log goes straight
        // from connectivity to run.
        harness.feed = FeedResult{std::nullopt, QStringLiteral("9.0.0")};
        waitFor(kelvoMain(harness.services()), 5000);
        QCOMPARE(harness.log, (QStringList{QStringLiteral("feed"), QStringLiteral("reporting"),
                                           QStringLiteral("connectivity"), QStringLiteral("run")}));
        QCOMPARE(harness.started, StartedApplication::Offline);
        settle();
        // Offline there is no window set-up, even after pending events are processed.
        QVERIFY(harness.window->calls.isEmpty());
    }

    void failedSignOutSkipsGoogleAndGoesOn()
    {
        ConsoleLogCapture console;
        Harness harness;
        // Firebase sign-out fails; Google sign-out is skipped, the error is printed and the
        // start-up carries on.
        harness.failingStep = QStringLiteral("sign out firebase");
        waitFor(kelvoMain(harness.services()), 5000);
        QVERIFY(!harness.log.contains(QStringLiteral("sign out google")));
        QVERIFY(console.contains(QStringLiteral("Error during initial sign out: failed: sign out firebase")));
        QCOMPARE(harness.started, StartedApplication::Application);
        QTRY_COMPARE_WITH_TIMEOUT(callNames(harness.window->calls), kSetUpCalls, 5000);
    }

    void windowSetUpLeavesOtherStatesFirst()
    {
        auto window = std::make_shared<FakeWindowManager>();
        // Putting the window in all three states makes the set-up leave each one first.
        window->fullScreen = window->maximized = window->minimized = true;
        waitFor(setUpWindow(window), 5000);
        QStringList expected = kSetUpCalls;
        // The three inserts at index 2 in reverse give setFullScreen, unmaximize, restore right
        // after setTitleBarStyle.
        expected.insert(2, QStringLiteral("restore"));
        expected.insert(2, QStringLiteral("unmaximize"));
        expected.insert(2, QStringLiteral("setFullScreen"));
        QCOMPARE(callNames(window->calls), expected);
        QCOMPARE(window->minimumSize, QSize(700, 500));
        QCOMPARE(window->windowSize, QSize(800, 600));
        QVERIFY(!window->skipTaskbar);
        QVERIFY(!window->windowButtonsVisible);
    }

    // Steps whose failure escapes kelvoMain rather than being logged and skipped.
    void failedStepLeavesTheStartUp_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("firebase") << "firebase";
        QTest::newRow("preferences") << "preferences";
        QTest::newRow("cleanup") << "cleanup";
    }

    void failedStepLeavesTheStartUp()
    {
        QFETCH(QString, step);
        Harness harness;
        harness.failingStep = step;
        // The exception passes out through waitFor to the test.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitFor(kelvoMain(harness.services()), 5000));
        QVERIFY(!harness.started);
        // Nothing after the failing step ran.
        QCOMPARE(harness.log.last(), step);
    }

    // A failure of the detached start-up reaches the asynchronous hook: printed, restarted online.
    void asynchronousHookRestartsOnlyWhenOnline_data()
    {
        QTest::addColumn<Connectivity>("connectivity");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<int>("restarts");
        QTest::newRow("online") << Connectivity{ConnectivityKind::wifi} << false << 1;
        QTest::newRow("offline") << Connectivity{ConnectivityKind::none} << false << 0;
        // A running recording blocks the restart even when online.
        QTest::newRow("online while recording") << Connectivity{ConnectivityKind::ethernet} << true << 0;
    }

    void asynchronousHookRestartsOnlyWhenOnline()
    {
        QFETCH(Connectivity, connectivity);
        QFETCH(bool, recording);
        QFETCH(int, restarts);
        m_hookConnectivity = connectivity;
        if (recording)
            m_blocked = QStringLiteral("a recording is running");
        ConsoleLogCapture console;
        Harness harness;
        harness.failingStep = QStringLiteral("firebase");
        // Run detached, the exception reaches the asynchronous hook instead of the test.
        runDetached(kelvoMain(harness.services()));
        QTRY_COMPARE_WITH_TIMEOUT(console.lines().count(QStringLiteral("Error: failed: firebase")), 1, 5000);
        settle();
        // The settle and second compare after the timed wait would catch any extra restart
        // arriving late.
        QTRY_COMPARE_WITH_TIMEOUT(m_restarts, restarts, 5000);
        settle();
        QCOMPARE(m_restarts, restarts);
        QCOMPARE(console.contains(QStringLiteral("Not restarting the application: a recording is running")), recording);
    }

    void uiFrameworkHookRestartsOnHandlerException()
    {
        ConsoleLogCapture console;
        Thrower thrower;
        // Posting rather than sending makes the throw happen inside the event loop, where the UI
        // framework hook sees it.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE_WITH_TIMEOUT(m_restarts, 1, 5000);
        QVERIFY(console.contains(QStringLiteral("\n\nUI framework error: a handler broke")));

        // A second failure with a blocker set prints the reason and leaves the restart count at 1.
        m_blocked = QStringLiteral("a recording still waits for its upload");
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(
            console.contains(QStringLiteral("Not restarting the application: a recording still waits for its upload")), 5000);
        settle();
        QCOMPARE(m_restarts, 1);
    }
};

int main(int argc, char *argv[])
{
    // A KelvoApplication is created before the tests, which rely on its event loop for posted
    // events and the hooks.
    KelvoApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup.moc"
