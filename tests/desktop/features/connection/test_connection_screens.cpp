// The no-connection and update-required screens: their forms by height, texts, "Try Again" in
// the routed and the offline application, and their window gestures (on a window manager in
// memory).

#include "../../router/gate_fixture.h"
#include "fake_window_manager.h"

#include "desktop/features/connection/no_connection_screen.h"
#include "desktop/features/connection/update_required_screen.h"
#include "desktop/router/go_router.h"
#include "desktop/widgets/plain_label.h"
#include "platform/system/app_restarter.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Counts the two restart paths separately, both reporting success, so a test can tell a restart
// the user asked for from one after an error.
class RecordingRestarter final : public AppRestarter
{
public:
    int restarts = 0;
    int automaticRestarts = 0;
    bool restart() override
    {
        ++restarts;
        return true;
    }
    bool restartAfterError() override
    {
        ++automaticRestarts;
        return true;
    }
};

// Texts of the PlainLabels that would be visible if the widget were shown, in findChildren order;
// labels hidden for the other form are left out.
QStringList visibleTexts(QWidget *widget)
{
    QStringList texts;
    for (PlainLabel *label : widget->findChildren<PlainLabel *>()) {
        if (label->isVisibleTo(widget))
            texts << label->text();
    }
    return texts;
}

// Two left clicks at the centre in a row, sent in place of a double click.
void doubleClick(QWidget *widget)
{
    const QPoint middle = widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, middle);
    QTest::mouseClick(widget, Qt::LeftButton, {}, middle);
}

// A press that moves: the window manager takes the move over.
void drag(QWidget *widget)
{
    const QPointF from = widget->rect().center();
    // Global positions come from mapToGlobal so the move is seen in screen coordinates too; the
    // button stays held and no release is sent.
    QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &press);
    const QPointF to = from + QPointF(12, 3);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &move);
}

// The full form's visible texts, in the order visibleTexts finds them.
const QStringList kFullTexts{
    "No Internet Connection",
    "Kelvo requires an active internet connection to synchronize with the cloud and provide AI assistance.",
    "KELVO"};

} // namespace

class TestConnectionScreens : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeWindowManager> m_window;
    std::shared_ptr<RecordingRestarter> m_restarter;

private slots:
    void init()
    {
        // Fresh fakes per test, installed as the instances the screens look up, so the counts and
        // calls start empty.
        m_window = std::make_shared<FakeWindowManager>();
        WindowManager::setInstance(m_window);
        m_restarter = std::make_shared<RecordingRestarter>();
        AppRestarter::setInstance(m_restarter);
    }

    void cleanup()
    {
        WindowManager::setInstance(nullptr);
        AppRestarter::setInstance(nullptr);
        // Clears the instances, then lets deferred events and deletions run before the next test.
        QCoreApplication::processEvents();
    }

    // Rows on both sides of the 200 threshold, plus one far below and one far above it.
    void formByHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("compact");
        QTest::newRow("50") << 50 << true;
        QTest::newRow("199") << 199 << true;
        QTest::newRow("200") << 200 << false;
        QTest::newRow("600") << 600 << false;
    }

    // Below 200 high only the title; from 200 the whole screen.
    void formByHeight()
    {
        QFETCH(int, height);
        QFETCH(bool, compact);

        NoConnectionScreen screen;
        screen.resize(400, height);
        screen.show();
        QCoreApplication::processEvents();
        QCOMPARE(screen.isCompact(), compact);
        QCOMPARE(visibleTexts(&screen), compact ? QStringList{"No Internet Connection"} : kFullTexts);
        QCOMPARE(screen.tryAgainButton()->isVisibleTo(&screen), !compact);
        QCOMPARE(screen.tryAgainButton()->text(), QStringLiteral("Try Again"));

        // Crosses the threshold the other way (199 → 200, 200 → 199) to check the form switches on
        // resize in both directions.
        screen.resize(400, compact ? 200 : 199);
        QCoreApplication::processEvents();
        QCOMPARE(screen.isCompact(), !compact);
    }

    void compactTitle_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<bool>("fullSize");
        // An 800-wide bar wraps at 28 px; a 260 × 50 panel stays on one line in a smaller font;
        // the same width at 155 high wraps at 28 px again.
        QTest::newRow("wide bar") << QSize(800, 50) << true << true;
        QTest::newRow("compact panel, no tasks") << QSize(260, 50) << false << false;
        QTest::newRow("compact panel, three tasks") << QSize(260, 155) << true << true;
    }

    // The compact form's title is always read whole: on two lines where the bar is high enough,
    // else on one line, smaller where the bar is narrow.
    void compactTitle()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wraps);
        QFETCH(bool, fullSize);

        NoConnectionScreen screen;
        screen.resize(size);
        screen.show();
        QCoreApplication::processEvents();
        auto *title = screen.compactBar()->findChild<PlainLabel *>();
        QCOMPARE(title->wordWrap(), wraps);
        QCOMPARE(title->font().pixelSize() == 28, fullSize);
        // However narrow the bar, the font never drops below 16 px.
        QVERIFY(title->font().pixelSize() >= 16);
        QCOMPARE(title->font().weight(), QFont::Bold);
        // On one line the whole title must fit the label's contents width.
        if (!wraps)
            QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
    }

    // The compact bar moves the window when dragged and restores the full window on a double
    // click: minimum size, size, title bar with buttons, centred, in that order.
    void compactBarGestures()
    {
        NoConnectionScreen screen;
        screen.resize(260, 50);
        screen.show();
        QCoreApplication::processEvents();
        drag(screen.compactBar());
        // A press followed by a move hands exactly one drag to the window manager.
        QCOMPARE(m_window->dragStarts, 1);

        m_window->calls.clear();
        doubleClick(screen.compactBar());
        // QTRY because the calls may come after the click returns; the list compares order as
        // well.
        QTRY_COMPARE(m_window->calls, (QStringList{"setMinimumSize 700x500", "setSize 800x600",
                                                   "setTitleBarStyle normal buttons", "center"}));
    }

    // In the routed application "Try Again" reads connectivity again, and the gates follow.
    void tryAgainReadsConnectivity()
    {
        auto monitor = std::make_shared<FakeConnectivityMonitor>();
        Scope scope(gateOverrides(monitor));
        // The listener keeps the router provider alive while the test reads it.
        Subscription keep = scope.listen(goRouterProvider, [](const std::shared_ptr<GoRouter> &) {});
        passAllGates(scope, *monitor);
        monitor->goOffline();
        QCOMPARE(scope.read(goRouterProvider)->state().uri, QStringLiteral("/no-internet"));

        QWidget window;
        scope.attachTo(&window);
        auto *screen = new NoConnectionScreen(NoConnectionScreen::Mode::Routed, &window);
        screen->resize(800, 600);
        window.show();

        const int checks = monitor->checks;
        screen->tryAgainButton()->click();
        // Each click re-checks connectivity exactly once.
        QCOMPARE(monitor->checks, checks + 1);
        // Still offline, so the route stays put.
        QCOMPARE(scope.read(goRouterProvider)->state().uri, QStringLiteral("/no-internet"));

        // The connection comes back without a notification; only the next click's re-check notices
        // it, and the gates move on to /0.
        monitor->changeUnnoticed({ConnectivityKind::wifi});
        screen->tryAgainButton()->click();
        QCOMPARE(scope.read(goRouterProvider)->state().uri, QStringLiteral("/0"));
        // The routed mode never restarts the application.
        QCOMPARE(m_restarter->restarts, 0);
    }

    // The offline application has no state: "Try Again" restarts, so the start-up runs again.
    void tryAgainRestartsOfflineApplication()
    {
        NoConnectionScreen screen(NoConnectionScreen::Mode::OfflineApplication);
        screen.resize(800, 600);
        screen.show();
        screen.tryAgainButton()->click();
        QCOMPARE(m_restarter->restarts, 1);
        // The user-asked restart, not the after-error one.
        QCOMPARE(m_restarter->automaticRestarts, 0);
    }

    // "Update required!", never above other windows, a 700 × 500 window on a double click.
    void updateRequired()
    {
        UpdateRequiredScreen screen;
        screen.resize(800, 600);
        screen.show();
        // Showing the screen makes exactly one window call: it is not kept above other windows.
        QTRY_COMPARE(m_window->calls, QStringList{"setAlwaysOnTop false"});
        QCOMPARE(visibleTexts(&screen), QStringList{"Update required!"});
        const PlainLabel *title = screen.findChild<PlainLabel *>();
        QCOMPARE(title->font().pixelSize(), 24);
        QCOMPARE(title->font().weight(), QFont::Bold);

        drag(&screen);
        QCOMPARE(m_window->dragStarts, 1);
        m_window->calls.clear();
        doubleClick(&screen);
        // Unlike the no-connection screen, the restored size equals the 700 × 500 minimum.
        QTRY_COMPARE(m_window->calls, (QStringList{"setMinimumSize 700x500", "setSize 700x500",
                                                   "setTitleBarStyle normal buttons", "center"}));
        QCOMPARE(m_window->windowSize, QSize(700, 500));
    }
};

QTEST_MAIN(TestConnectionScreens)
#include "test_connection_screens.moc"
