// The window observers on a window manager in memory: the compact panel's geometry and
// placement, the remembered positions, the title bar after a maximise or a resize, what becomes
// of open dialogs and menus, the once-only close sequence, and the full-window restore.

#include "fake_window_manager.h"
#include "observer_fixture.h"

#include "core/services/recording_folder.h"
#include "desktop/window/full_window_restore.h"
#include "desktop/window/minimize_observer.h"
#include "desktop/window/signout_on_close_observer.h"
#include "desktop/window/window_positions.h"
#include "platform/async/detached_task.h"
#include "platform/async/manual_clock.h"
#include "platform/log/console_log.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

namespace {

const QStringList kCompactAt1150x670{"setMinimumSize 260x155", "setBounds 1150,670 260x155", "setAsFrameless"};

} // namespace

class TestWindowObservers : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeWindowManager> m_window;
    std::shared_ptr<RecordingSignOut> m_auth;
    QList<int> m_exits;
    std::unique_ptr<Scope> m_scope;

    Scope &scope() { return *m_scope; }

    // Attaches both observers, as the router does in the main area.
    void attach()
    {
        m_window->addListener(scope().read(minimizeObserverProvider));
        m_window->addListener(scope().read(signoutOnCloseObserverProvider));
        m_window->setPreventClose(true);
        m_window->calls.clear();
    }

private slots:
    void init()
    {
        m_window = std::make_shared<FakeWindowManager>();
        WindowManager::setInstance(m_window);
        Displays::setInstance(std::make_shared<FakeDisplays>(QRect(0, 0, 1440, 900)));
        m_auth = std::make_shared<RecordingSignOut>();
        m_exits.clear();
        m_scope = std::make_unique<Scope>(QList<Override>{
            authRepositoryProvider.overrideWithValue(std::shared_ptr<AuthRepository>(m_auth)),
            signoutOnCloseObserverProvider.overrideWith([this](Ref &ref) {
                return std::make_shared<SignoutOnCloseObserver>(ref, [this](int status) { m_exits << status; });
            }),
        });
        attach();
    }

    void cleanup()
    {
        m_scope.reset();
        WindowManager::setInstance(nullptr);
        Displays::setInstance(nullptr);
        QCoreApplication::processEvents();
    }

    void compactGeometry_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QStringList>("placement");

        QTest::newRow("three tasks") << 3 << kCompactAt1150x670;
        QTest::newRow("no tasks") << 0
                                  << QStringList{"setMinimumSize 260x50", "setBounds 1150,775 260x50", "setAsFrameless"};
        QTest::newRow("one task") << 1
                                  << QStringList{"setMinimumSize 260x85", "setBounds 1150,740 260x85", "setAsFrameless"};
    }

    // Leaving the window makes it the frameless compact panel near the display's bottom-right
    // corner, 50 high plus 35 per recent task.
    void compactGeometry()
    {
        QFETCH(int, tasks);
        QFETCH(QStringList, placement);

        setRecentTasks(scope(), tasks);
        ConsoleLogCapture console;
        m_window->fire(&WindowListener::onWindowBlur);
        QTRY_COMPARE(m_window->calls, QStringList{"setAsFrameless"} + placement);
        QCOMPARE(console.lines(), QStringList{"Window lost focus"});
        QCOMPARE(scope().read(minimizeObserverProvider)->calculateHeight(), 50 + 35 * tasks);
    }

    // Minimising brings the window back as the compact panel; open dialogs and menus close
    // their usual way.
    void minimiseClosesDialogs()
    {
        setRecentTasks(scope(), 3);
        QDialog dialog;
        dialog.show();
        QMenu menu;
        menu.addAction(QStringLiteral("Un-complete"));
        menu.popup(QPoint(10, 10));
        QVERIFY(dialog.isVisible());
        QSignalSpy rejected(&dialog, &QDialog::rejected);

        m_window->minimized = true;
        ConsoleLogCapture console;
        m_window->fire(&WindowListener::onWindowMinimize);
        QCOMPARE(console.lines(), QStringList{"Window minimized"});
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!menu.isVisible());
        QTRY_COMPARE(m_window->calls, QStringList{"show"} + kCompactAt1150x670);
        QVERIFY(!m_window->minimized);
    }

    // Leaving the window takes dialogs and menus away at once.
    void blurRemovesDialogsAtOnce()
    {
        QDialog dialog;
        dialog.show();
        QDialog inner(&dialog);
        inner.show();
        m_window->fire(&WindowListener::onWindowBlur);
        QVERIFY(!inner.isVisible());
        QVERIFY(!dialog.isVisible());
        QTRY_COMPARE(m_window->calls.size(), 4);
    }

    // Each move that ends stores the position of the mode its width tells; a later placement
    // uses the compact position.
    void movesAreRemembered_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("260") << 260 << true;
        QTest::newRow("261") << 261 << true;
        QTest::newRow("262") << 262 << false;
        QTest::newRow("800") << 800 << false;
    }

    void movesAreRemembered()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);

        ManualClock clock;
        ScopedClock installed(clock);
        m_window->windowSize = QSize(width, 155);
        m_window->windowPosition = QPoint(400, 300);
        m_window->fire(&WindowListener::onWindowMoved);
        clock.advance(MinimizeObserver::moveReadDelay - 1ms);
        QCOMPARE(scope().read(positionProvider), std::nullopt);
        QVERIFY(m_window->calls.isEmpty());
        clock.advance(1ms);
        QTRY_COMPARE(m_window->calls.size(), 1);

        const std::optional<QPoint> stored(QPoint(400, 300));
        QCOMPARE(scope().read(positionProvider), compact ? stored : std::nullopt);
        QCOMPARE(scope().read(largePositionProvider), compact ? std::nullopt : stored);
        QCOMPARE(m_window->calls.first(),
                 compact ? QStringLiteral("setAsFrameless") : QStringLiteral("setTitleBarStyle normal buttons"));

        // The next time the panel is placed, it goes where it was moved to.
        m_window->calls.clear();
        setRecentTasks(scope(), 3);
        m_window->fire(&WindowListener::onWindowBlur);
        QTRY_COMPARE(m_window->calls.size(), 4);
        QCOMPARE(m_window->calls.at(2),
                 compact ? QStringLiteral("setBounds 400,300 260x155") : QStringLiteral("setBounds 1150,670 260x155"));
    }

    // A maximise or a resize by the physician gives the title bar back.
    void maximiseAndResize()
    {
        ConsoleLogCapture console;
        m_window->fire(&WindowListener::onWindowMaximize);
        QTRY_COMPARE(m_window->calls, (QStringList{"setTitleBarStyle normal buttons", "setMinimumSize 700x500"}));
        m_window->calls.clear();
        m_window->fire(&WindowListener::onWindowResized);
        QTRY_COMPARE(m_window->calls, QStringList{"setTitleBarStyle normal buttons"});
        QCOMPARE(console.lines(), (QStringList{"Window maximized", "Window resized"}));
    }

    // The compact panel made directly, without a blur: the same placement, no blur line.
    void makeCompactDirectly()
    {
        setRecentTasks(scope(), 3);
        QDialog dialog;
        dialog.show();
        ConsoleLogCapture console;
        runDetached(scope().read(minimizeObserverProvider)->makeCompact());
        QVERIFY(!dialog.isVisible());
        QTRY_COMPARE(m_window->calls, QStringList{"setAsFrameless"} + kCompactAt1150x670);
        QVERIFY(console.lines().isEmpty());

        // Without a display the step ends, printed.
        Displays::setInstance(std::make_shared<FakeDisplays>(QRect()));
        m_window->calls.clear();
        runDetached(scope().read(minimizeObserverProvider)->makeCompact());
        QTRY_VERIFY(console.contains(QStringLiteral("Window request failed: no display information")));
    }

    // Closing twice quickly: hidden, off the task bar, signed out once, the recordings deleted,
    // exit status 0 once.
    void closeRunsOnce()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        m_auth->duration = 500ms;
        const QString folder = ensureRecordingFolder();
        QFile recording(QDir(folder).filePath(QStringLiteral("recording_1.m4a")));
        QVERIFY(recording.open(QIODevice::WriteOnly));
        recording.write("audio");
        recording.close();

        ConsoleLogCapture console;
        m_window->fire(&WindowListener::onWindowClose);
        m_window->fire(&WindowListener::onWindowClose);
        QTRY_COMPARE(m_auth->signOuts, 1);
        QVERIFY(scope().read(signoutOnCloseObserverProvider)->isClosing());
        QCOMPARE(m_window->calls, (QStringList{"hide", "setSkipTaskbar true"}));
        m_window->fire(&WindowListener::onWindowClose);
        clock.advance(500ms);
        QTRY_COMPARE(m_exits, QList<int>{0});
        QCOMPARE(m_auth->signOuts, 1);
        QVERIFY(console.contains(QStringLiteral("Firebase user signed out before exit")));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!m_window->visible);
        QVERIFY(m_window->skipTaskbar);
    }

    // A failed sign-out is printed with its stack trace; the folder still goes and the exit
    // status is still 0. So with no window manager at all.
    void failedSignOutStillExits()
    {
        m_auth->fails = true;
        WindowManager::setInstance(nullptr);
        ConsoleLogCapture console;
        m_window->fire(&WindowListener::onWindowClose);
        QTRY_COMPARE(m_exits, QList<int>{0});
        const QStringList lines = console.lines();
        const qsizetype error = lines.indexOf(
            QStringLiteral("Error signing out during window close: the identity service refused the sign-out"));
        QVERIFY2(error >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.value(error + 1).startsWith(QStringLiteral("#0 ")));
        QVERIFY(!lines.contains(QStringLiteral("Firebase user signed out before exit")));
        QVERIFY(lines.contains(QStringLiteral("Window request failed: no window manager is registered")));
    }

    // The full window from a compact bar: each step in its order.
    void fullWindowRestore()
    {
        runDetached(restoreFullWindow());
        QTRY_COMPARE(m_window->calls, (QStringList{"setMinimumSize 700x500", "setSize 800x600",
                                                   "setTitleBarStyle normal buttons", "center"}));
        QCOMPARE(m_window->bounds(), QRect(320, 150, 800, 600));
    }
};

QTEST_MAIN(TestWindowObservers)
#include "test_window_observers.moc"
