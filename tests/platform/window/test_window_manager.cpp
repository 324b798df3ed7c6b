// The X11 window manager under a real X server and openbox. Every request is checked from
// outside, on a connection of the test's own (and with xprop, xdotool and wmctrl), and every
// event is caused by the window manager acting on the window.
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QImage>
#include <QWidget>

#include "coro_wait.h"
#include "x11_display.h"
#include "x11_outside.h"

#include "platform/async/manual_clock.h"
#include "platform/window/linux/qt_displays.h"
#include "platform/window/linux/x11_properties.h"
#include "platform/window/linux/x11_window_manager.h"

#include <xcb/xcb.h>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// Records the name of each window event in arrival order, so a test can check which events came,
// how often, and that none came.
class RecordingListener : public WindowListener
{
public:
    void onWindowMinimize() override { events << QStringLiteral("minimize"); }
    void onWindowBlur() override { events << QStringLiteral("blur"); }
    void onWindowMaximize() override { events << QStringLiteral("maximize"); }
    void onWindowResized() override { events << QStringLiteral("resized"); }
    void onWindowMoved() override { events << QStringLiteral("moved"); }
    void onWindowClose() override { events << QStringLiteral("close"); }

    // Tests clear this before the part they check, so earlier events from init or setup do not
    // count.
    QStringList events;
};

using Outside = test::X11Outside;

// Calls back on each mouse press of the watched widget.
class PressFilter : public QObject
{
public:
    explicit PressFilter(std::function<void()> onPress)
        : m_onPress(std::move(onPress))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_onPress();
        // Returns the base result, so the press still reaches the widget after the callback.
        // dragToMove calls startDragging inside this press while the button is held.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onPress;
};

template<class T>
T await(QCoro::Task<T> task)
{
    // Gives each request 20 s of real time and passes no clock, so a test's ManualClock moves only
    // where the test itself advances it.
    return test::waitFor(std::move(task), 20000);
}

} // namespace

class TestWindowManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Built on Qt's own connection, while m_outside checks on a separate connection, so each check
    // goes through the X server.
    std::shared_ptr<X11WindowManager> m_manager;
    std::shared_ptr<RecordingListener> m_listener;
    std::unique_ptr<Outside> m_outside;
    // Read once in init; every outside check and every xdotool or wmctrl command names the window
    // by this id.
    xcb_window_t m_id = XCB_NONE;

    xcb_connection_t *qtConnection() const
    {
        // Qt's xcb connection is handed to the manager, so its requests and Qt's go over one
        // connection.
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }

    // Lets the clock run past the quiet periods until the window manager's events have all come
    // in and nothing waits on the clock any more.
    void settle(ManualClock &clock)
    {
        // Each round waits 200 ms of real time for X events and then advances one settleDelay.
        // Round 0 always advances, so a quiet period that started just before the call is run out.
        // The loop gives up after 50 rounds, about 10 s, even if something still waits on the
        // clock.
        for (int round = 0; round < 50; ++round) {
            QTest::qWait(200);
            if (round > 0 && clock.livePendingCount() == 0)
                return;
            clock.advance(X11WindowManager::settleDelay);
        }
    }

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(QStringLiteral("window manager test"));
        m_window->resize(400, 300);
        // The manager is given the raw widget pointer, so cleanup must drop the manager first.
        m_manager = std::make_shared<X11WindowManager>(m_window.get(), qtConnection(), std::make_shared<QtDisplays>());
        // Several test programs share the machine: give the window manager time.
        m_manager->setRequestBound(10s);
        m_listener = std::make_shared<RecordingListener>();
        m_manager->addListener(m_listener);
        m_outside = std::make_unique<Outside>();
        // The id is taken before showing. init then waits until the manager is ready, shows the
        // window and checks from outside that it is viewable, so every test starts with a mapped
        // window.
        m_id = m_manager->nativeWindow();
        QVERIFY(await(m_manager->waitUntilReadyToShow()));
        QVERIFY(await(m_manager->show()));
        QVERIFY(m_outside->viewable(m_id));
    }

    void cleanup()
    {
        // The manager goes before the widget whose raw pointer it holds, so it never outlives it.
        m_manager.reset();
        m_window.reset();
        m_outside.reset();
    }

    void showHideAndFocus()
    {
        QVERIFY(await(m_manager->hide()));
        QVERIFY(!m_outside->viewable(m_id));
        QVERIFY(!m_manager->isVisible());
        QVERIFY(await(m_manager->show()));
        QVERIFY(m_outside->viewable(m_id));

        m_outside->focusOtherWindow();
        // Focus moves asynchronously, so the manager's own view is polled for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isFocused(), 10000);
        QVERIFY(await(m_manager->focus()));
        QCOMPARE(m_outside->focus(), m_id);

        // Blurring hands the focus to the window below.
        QVERIFY(await(m_manager->blur()));
        // The window below is the one focusOtherWindow focused, so blur must hand the focus back
        // to it.
        QCOMPARE(m_outside->focus(), m_outside->otherWindow());
    }

    void alwaysOnTopAndSkipTaskbar()
    {
        QVERIFY(await(m_manager->setAlwaysOnTop(true)));
        // The state is checked twice: as the window manager wrote _NET_WM_STATE, and in the
        // manager's own reading.
        QVERIFY(m_outside->atomNames(m_id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QVERIFY(m_manager->isAlwaysOnTop());
        QVERIFY(await(m_manager->setSkipTaskbar(true)));
        QVERIFY(m_outside->atomNames(m_id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));

        // The window manager forgets a withdrawn window's states; they come back with it.
        QVERIFY(await(m_manager->hide()));
        QVERIFY(await(m_manager->show()));
        // The states are written again only after the window is mapped, so they are polled.
        QTRY_VERIFY(m_outside->atomNames(m_id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QTRY_VERIFY(m_outside->atomNames(m_id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));

        QVERIFY(await(m_manager->setAlwaysOnTop(false)));
        QVERIFY(await(m_manager->setSkipTaskbar(false)));
        // Both removals are read in one fetch, after both requests have resolved.
        const QStringList states = m_outside->atomNames(m_id, "_NET_WM_STATE");
        QVERIFY(!states.contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QVERIFY(!states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
    }

    void decorations()
    {
        QVERIFY(await(m_manager->setTitleBarStyle(TitleBarStyle::Normal, true)));
        // _NET_FRAME_EXTENTS holds left, right, top and bottom, so index 2 is the top border and
        // index 3 the bottom.
        std::vector<std::uint32_t> extents = m_outside->cardinals(m_id, "_NET_FRAME_EXTENTS");
        QCOMPARE(extents.size(), size_t(4));
        QVERIFY(extents[2] > extents[3]); // a title bar above
        QVERIFY(m_outside->atomNames(m_id, "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE")));

        // The title bar without its buttons: the window is asked for without the minimise,
        // maximise and close functions. (openbox keeps its buttons whatever the hints say.)
        QVERIFY(await(m_manager->setTitleBarStyle(TitleBarStyle::Normal, false)));
        extents = m_outside->cardinals(m_id, "_NET_FRAME_EXTENTS");
        QVERIFY(extents[2] > extents[3]);
        // _MOTIF_WM_HINTS holds flags, functions, decorations, input mode and status, and index 1
        // and 2 are read below.
        const std::vector<std::uint32_t> motif = m_outside->cardinals(m_id, "_MOTIF_WM_HINTS");
        QCOMPARE(motif.size(), size_t(5));
        QCOMPARE(motif[1], 2u | 4u); // functions: resize and move only
        QVERIFY(motif[2] & 8u);      // decorations: the title

        QVERIFY(await(m_manager->setAsFrameless()));
        extents = m_outside->cardinals(m_id, "_NET_FRAME_EXTENTS");
        // Frameless means all four borders are zero, title bar included.
        QCOMPARE(extents, (std::vector<std::uint32_t>{0, 0, 0, 0}));

        QVERIFY(await(m_manager->setTitleBarStyle(TitleBarStyle::Normal, true)));
        QVERIFY(m_outside->cardinals(m_id, "_NET_FRAME_EXTENTS")[2] > 0);
        // Turning the buttons back on must bring the title bar back and reset the functions hint.
        QCOMPARE(m_outside->cardinals(m_id, "_MOTIF_WM_HINTS")[1], 1u); // all functions
    }

    void geometry()
    {
        QVERIFY(await(m_manager->setSize(QSize(640, 480))));
        QCOMPARE(m_outside->clientSize(m_id), QSize(640, 480));
        QCOMPARE(m_manager->size(), QSize(640, 480));

        // The minimum holds: a smaller size stops at it.
        QVERIFY(await(m_manager->setMinimumSize(QSize(500, 400))));
        // WM_NORMAL_HINTS keeps the minimum width and height at index 5 and 6, after the flags and
        // four legacy position and size fields.
        const std::vector<std::uint32_t> hints = m_outside->cardinals(m_id, "WM_NORMAL_HINTS");
        QVERIFY(hints.size() >= 7);
        QCOMPARE(QSize(int(hints[5]), int(hints[6])), QSize(500, 400));
        QVERIFY(await(m_manager->setSize(QSize(300, 200))));
        // The 300x200 request lies below the 500x400 minimum, so the client ends at the minimum.
        QCOMPARE(m_outside->clientSize(m_id), QSize(500, 400));

        // Bounds place the whole window, title bar included.
        QVERIFY(await(m_manager->setBounds(QRect(100, 120, 520, 410))));
        // The rectangle's origin is the frame's top-left, while its size is the client's. bounds()
        // must give back the same rectangle.
        QCOMPARE(m_outside->frameRect(m_id).topLeft(), QPoint(100, 120));
        QCOMPARE(m_outside->clientSize(m_id), QSize(520, 410));
        QCOMPARE(m_manager->bounds(), QRect(100, 120, 520, 410));

        // A frameless window is exactly where it is put (the compact panel's placement).
        QVERIFY(await(m_manager->setMinimumSize(QSize(260, 155))));
        QVERIFY(await(m_manager->setAsFrameless()));
        QVERIFY(await(m_manager->setBounds(QRect(990, 650, 260, 155))));
        // The client is read relative to the root of the outside connection's first screen. With
        // no frame, the client itself must start at 990,650.
        const x11::ClientRect client = x11::clientRect(m_outside->connection(),
                                                       xcb_setup_roots_iterator(xcb_get_setup(m_outside->connection())).data->root, m_id);
        QCOMPARE(QRect(client.x, client.y, client.width, client.height), QRect(990, 650, 260, 155));

        QVERIFY(await(m_manager->setPosition(QPoint(10, 20))));
        QCOMPARE(m_outside->frameRect(m_id).topLeft(), QPoint(10, 20));
    }

    void centresOnTheDisplayUnderThePointer()
    {
        QVERIFY(await(m_manager->setTitleBarStyle(TitleBarStyle::Normal, true)));
        QVERIFY(await(m_manager->setSize(QSize(800, 600))));
        // The pointer at 5,5 lies on the single 1280x800 display that the displays test expects.
        QVERIFY(Outside::run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")}));
        QVERIFY(await(m_manager->center()));
        const QRect frame = m_outside->frameRect(m_id);
        std::vector<std::uint32_t> extents = m_outside->cardinals(m_id, "_NET_FRAME_EXTENTS");
        // The window is centred by its frame. With extents of, say, 1,1,20,1, the frame is
        // 802x622, so its top-left is ((1280-802)/2, (800-622)/2) = (239,89).
        const QSize whole(800 + int(extents[0] + extents[1]), 600 + int(extents[2] + extents[3]));
        QCOMPARE(frame.topLeft(), QPoint((1280 - whole.width()) / 2, (800 - whole.height()) / 2));
    }

    void displays()
    {
        QtDisplays displays;
        QCOMPARE(displays.primaryDisplay().bounds, QRect(0, 0, 1280, 800));
        QVERIFY(Outside::run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400")}));
        // Qt sees the pointer move asynchronously, so the display under it is polled.
        QTRY_VERIFY(displays.displayUnderPointer().has_value());
        QCOMPARE(displays.displayUnderPointer()->bounds, QRect(0, 0, 1280, 800));

        // A pointer function that returns a point outside every display makes displayUnderPointer
        // empty.
        QtDisplays offScreen([] { return QPoint(-5000, -5000); });
        QVERIFY(!offScreen.displayUnderPointer().has_value());
    }

    void maximiseFullScreenAndMinimise()
    {
        QVERIFY(await(m_manager->setTitleBarStyle(TitleBarStyle::Normal, true)));
        // The maximise comes from outside through wmctrl, so the "maximize" event can only come
        // from the manager noticing the window manager's change.
        QVERIFY(Outside::run({QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-r"), QString::number(m_id),
                              QStringLiteral("-b"), QStringLiteral("add,maximized_vert,maximized_horz")}));
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->events.contains(QStringLiteral("maximize")), 10000);
        QVERIFY(m_manager->isMaximized());
        QVERIFY(await(m_manager->unmaximize()));
        QVERIFY(!m_outside->atomNames(m_id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")));

        QVERIFY(await(m_manager->setFullScreen(true)));
        QVERIFY(m_outside->atomNames(m_id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")));
        QVERIFY(m_manager->isFullScreen());
        QVERIFY(await(m_manager->setFullScreen(false)));
        QVERIFY(!m_manager->isFullScreen());

        // The minimise also comes from outside; the window must stop being viewable.
        QVERIFY(Outside::run({QStringLiteral("xdotool"), QStringLiteral("windowminimize"), QString::number(m_id)}));
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->events.contains(QStringLiteral("minimize")), 10000);
        QVERIFY(m_manager->isMinimized());
        QVERIFY(!m_outside->viewable(m_id));
        QVERIFY(await(m_manager->restore()));
        QVERIFY(!m_manager->isMinimized());
        QTRY_VERIFY(m_outside->viewable(m_id));
        // Qt has handled the restore, so the manager has seen it too (it reads each state change
        // before Qt does): the next minimise is a new one.
        QTRY_VERIFY(!(m_window->windowState() & Qt::WindowMinimized));

        // Showing a minimised window brings it back too.
        QVERIFY(Outside::run({QStringLiteral("xdotool"), QStringLiteral("windowminimize"), QString::number(m_id)}));
        // A count of 2 proves that the restore was seen, so this minimise is reported as a new
        // one.
        QTRY_COMPARE_WITH_TIMEOUT(m_listener->events.count(QStringLiteral("minimize")), 2, 10000);
        QVERIFY(await(m_manager->show()));
        QVERIFY(m_outside->viewable(m_id));
        QVERIFY(!m_manager->isMinimized());
    }

    void moveAndResizeEndAfterQuietPeriod()
    {
        ManualClock clock;
        // The manager's quiet periods are timed on clock for this test, and settle runs out those
        // left over from the title bar change before the events are cleared.
        ScopedClock installed(clock);
        QVERIFY(await(m_manager->setTitleBarStyle(TitleBarStyle::Normal, true)));
        settle(clock);
        m_listener->events.clear();

        const QPoint before = m_manager->position();
        QVERIFY(Outside::run({QStringLiteral("xdotool"), QStringLiteral("windowmove"), QString::number(m_id),
                              QStringLiteral("200"), QStringLiteral("150")}));
        // The new position arrives before any event; the "moved" event waits for the quiet period.
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->position() != before, 10000);
        QTest::qWait(100);
        // Advancing settleDelay minus 1 ms must deliver nothing, and the last 1 ms exactly one
        // "moved". So the event fires at the end of the full quiet period, not before.
        clock.advance(X11WindowManager::settleDelay - 1ms);
        QCoreApplication::processEvents();
        QVERIFY(m_listener->events.isEmpty());
        clock.advance(1ms);
        QTRY_COMPARE(m_listener->events, QStringList{QStringLiteral("moved")});

        m_listener->events.clear();
        QVERIFY(Outside::run({QStringLiteral("xdotool"), QStringLiteral("windowsize"), QString::number(m_id),
                              QStringLiteral("450"), QStringLiteral("350")}));
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->size() == QSize(450, 350), 10000);
        settle(clock);
        // The list must be exactly one "resized": a size change from outside raises no "moved".
        QTRY_COMPARE(m_listener->events, QStringList{QStringLiteral("resized")});
    }

    // A size that the application sets itself is no resize by the physician; a move is a move.
    void ownSizeRequestsAreNoResize()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        QVERIFY(await(m_manager->setTitleBarStyle(TitleBarStyle::Normal, true)));
        settle(clock);
        m_listener->events.clear();

        // A settle after each step lets any event the step would raise come in before the check.
        QVERIFY(await(m_manager->setBounds(QRect(120, 90, 320, 240))));
        settle(clock);
        QVERIFY(await(m_manager->setSize(QSize(360, 260))));
        // A minimum above the current 360x260 makes the window grow to 380x280. That growth is
        // still the application's own request.
        QVERIFY(await(m_manager->setMinimumSize(QSize(380, 280))));
        settle(clock);
        QVERIFY2(!m_listener->events.contains(QStringLiteral("resized")), qPrintable(m_listener->events.join(QLatin1Char(','))));
        QVERIFY(m_listener->events.contains(QStringLiteral("moved")));
    }

    // A press that starts a move hands the drag to the window manager.
    void dragToMove()
    {
        QVERIFY(await(m_manager->setTitleBarStyle(TitleBarStyle::Normal, true)));
        QVERIFY(await(m_manager->setPosition(QPoint(100, 100))));
        bool started = false;
        // startDragging runs during the press and its result is kept, so the test can wait for it.
        PressFilter presses([&] { started = m_manager->startDragging(); });
        m_window->installEventFilter(&presses);
        const QPoint inside = m_window->mapToGlobal(QPoint(50, 50));
        const auto xdotool = [](QStringList arguments) {
            return Outside::run(QStringList{QStringLiteral("xdotool")} + arguments);
        };
        // --sync makes xdotool wait until the pointer has arrived, so the press lands inside the
        // client.
        QVERIFY(xdotool({"mousemove", "--sync", QString::number(inside.x()), QString::number(inside.y())}));
        QVERIFY(xdotool({"mousedown", "1"}));
        QTRY_VERIFY(started);
        // Four steps of 30,20 move the pointer 120,80 in all, so the frame goes from 100,100 to
        // 220,180.
        for (int step = 1; step <= 4; ++step) {
            QTest::qWait(50);
            QVERIFY(xdotool({"mousemove", QString::number(inside.x() + 30 * step), QString::number(inside.y() + 20 * step)}));
        }
        // The pause lets the last motion reach the window manager before the release ends the
        // drag.
        QTest::qWait(100);
        QVERIFY(xdotool({"mouseup", "1"}));
        QTRY_COMPARE_WITH_TIMEOUT(m_outside->frameRect(m_id).topLeft(), QPoint(220, 180), 10000);
    }

    void backgroundLeavesThePagesTheirColour()
    {
        // The window's colour lies beneath the pages: a page that fills its background keeps the
        // theme's colour under a see-through window, and an opaque colour shows where none paints.
        auto *page = new QWidget(m_window.get());
        page->setAutoFillBackground(true);
        // The page covers the left 200 of the window's 400 pixels, leaving the right half for the
        // window's own colour.
        page->setGeometry(0, 0, 200, 300);
        page->show();
        const QColor themed = page->palette().color(QPalette::Window);
        QVERIFY(await(m_manager->setBackgroundColor(QColor(0, 0, 0, 0))));
        // A transparent window colour must leave the page's palette as the theme set it.
        QCOMPARE(page->palette().color(QPalette::Window), themed);

        QVERIFY(await(m_manager->setBackgroundColor(QColor(Qt::red))));
        const QImage shown = m_window->grab().toImage();
        // At x=300 nothing but the window paints, so red shows; at x=100 the page paints its
        // themed colour.
        QCOMPARE(shown.pixelColor(300, 150), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(100, 150), themed);
    }

    void closeIsReportedWhilePrevented()
    {
        m_manager->setPreventClose(true);
        // The close request comes from outside through wmctrl while closing is prevented; it is
        // reported, but the window stays shown and viewable.
        QVERIFY(Outside::run({QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-c"), QString::number(m_id)}));
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->events.contains(QStringLiteral("close")), 10000);
        QVERIFY(m_window->isVisible());
        QVERIFY(m_outside->viewable(m_id));

        m_manager->setPreventClose(false);
        m_listener->events.clear();
        QVERIFY(Outside::run({QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-c"), QString::number(m_id)}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 10000);
        // Without prevention the window closes, and no "close" event is reported.
        QVERIFY(!m_listener->events.contains(QStringLiteral("close")));
    }

    void blurOnlyWhenFocusLeavesOurWindows()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        QVERIFY(await(m_manager->focus()));
        // Each pass waits 300 ms of real time for X events, then advances one blurCheckDelay so
        // any pending blur check runs.
        const auto pass = [&] {
            QTest::qWait(300);
            clock.advance(X11WindowManager::blurCheckDelay);
            QCoreApplication::processEvents();
        };
        pass();
        // Events caused by the initial focus are discarded before the checks.
        m_listener->events.clear();

        // A dialog of ours takes the focus and gives it back: no blur.
        QDialog dialog(m_window.get());
        dialog.setWindowTitle(QStringLiteral("a dialog of ours"));
        dialog.resize(200, 100);
        dialog.show();
        // The dialog is a child of m_window; it takes the focus, and the manager must not report a
        // blur.
        QTRY_VERIFY_WITH_TIMEOUT(m_outside->focus() == xcb_window_t(dialog.winId()), 10000);
        pass();
        dialog.close();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isFocused(), 10000);
        pass();
        // A menu takes the keyboard, not the focus.
        QMenu menu(m_window.get());
        menu.addAction(QStringLiteral("an entry"));
        menu.popup(m_window->mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(menu.isVisible());
        pass();
        menu.close();
        pass();
        QVERIFY2(!m_listener->events.contains(QStringLiteral("blur")), qPrintable(m_listener->events.join(QLatin1Char(','))));

        // Another application's window takes it: a blur, once.
        m_outside->focusOtherWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isFocused(), 10000);
        pass();
        QTRY_COMPARE(m_listener->events.count(QStringLiteral("blur")), 1);
        pass();
        QCOMPARE(m_listener->events.count(QStringLiteral("blur")), 1);
    }

    void ignoredRequestEndsAtItsBound()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        QVERIFY(await(m_manager->hide()));
        // A withdrawn window cannot take the focus: the request gives up at its bound.
        bool done = false;
        bool result = true;
        // The request is only created here. The runner coroutine awaits it and sets done, so the
        // test can watch it without blocking.
        QCoro::Task<bool> request = m_manager->focus();
        // The named runner keeps the coroutine alive until the test ends.
        auto runner = [](QCoro::Task<bool> task, bool &result, bool &done) -> QCoro::Task<> {
            result = co_await std::move(task);
            done = true;
        }(std::move(request), result, done);
        // 200 ms of real time with the clock standing still shows that the request does not end on
        // its own.
        QTest::qWait(200);
        QVERIFY(!done);
        // Advancing exactly one requestBound ends it with false.
        clock.advance(m_manager->requestBound());
        QTRY_VERIFY(done);
        QVERIFY(!result);
    }

    void listenersAreHeldWeakly()
    {
        auto passing = std::make_shared<RecordingListener>();
        m_manager->addListener(passing);
        // Adding the same listener twice is accepted, and hasListener holds.
        m_manager->addListener(passing);
        QVERIFY(m_manager->hasListener(passing));
        // passing is dropped while still registered, and the fixture's listener is removed, so the
        // close below has nobody to tell.
        passing.reset();
        m_manager->removeListener(m_listener);
        QVERIFY(!m_manager->hasListener(m_listener));
        // Nothing is left to hear the close, and nothing breaks.
        m_manager->setPreventClose(true);
        // With closing prevented the window stays visible, and the removed listener hears nothing.
        m_window->close();
        QCoreApplication::processEvents();
        QVERIFY(m_window->isVisible());
        QVERIFY(m_listener->events.isEmpty());
    }
};

KELVO_X11_TEST_MAIN(TestWindowManager)
#include "test_window_manager.moc"
