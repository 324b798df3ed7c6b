// The window modes under a real X server and openbox on a 1440 × 900 screen, with the real
// window manager: leaving and minimising make the compact panel at its place, a dialog of our
// own is no blur, moves are remembered, going offline gives an ordinary window with the
// no-connection screen, the panel's rounded corners show the desktop without a compositor, and
// closing (in a child process) signs out once and exits 0. Pictures of the screens and of the
// compact panel go to build/screenshots/.

#include "../router/gate_fixture.h"
#include "coro_wait.h"
#include "observer_fixture.h"
#include "screen_pictures.h"
#include "x11_display.h"
#include "x11_outside.h"

#include "core/providers/patient_list_providers.h"
#include "desktop/features/compact_panel/mini_app.h"
#include "desktop/features/connection/no_connection_screen.h"
#include "desktop/features/connection/update_required_screen.h"
#include "desktop/features/settings/dialog/settings_dialog.h"
#include "desktop/router/go_router.h"
#include "desktop/router/placeholder_page.h"
#include "desktop/router/router_view.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/rounded_window_shape.h"
#include "desktop/window/compact_panel_geometry.h"
#include "desktop/window/full_window_restore.h"
#include "desktop/window/minimize_observer.h"
#include "desktop/window/signout_on_close_observer.h"
#include "desktop/window/window_positions.h"
#include "platform/async/manual_clock.h"
#include "platform/window/displays.h"
#include "platform/window/window_manager.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

namespace {

constexpr int kWait = 20000;
// The desktop's colour behind the windows.
constexpr QRgb kDesktop = 0x8a96a3;

template<class T>
T await(QCoro::Task<T> task)
{
    return test::waitFor(std::move(task), kWait);
}

} // namespace

class TestWindowModes : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeConnectivityMonitor> m_monitor;
    std::unique_ptr<Scope> m_scope;
    std::unique_ptr<QWidget> m_window;
    std::shared_ptr<WindowManager> m_manager;
    std::unique_ptr<X11Outside> m_outside;
    RouterView *m_view = nullptr;
    xcb_window_t m_id = XCB_NONE;

    GoRouter &router() { return *m_scope->read(goRouterProvider); }

    bool isFrameless() const
    {
        std::vector<std::uint32_t> extents = m_outside->cardinals(m_id, "_NET_FRAME_EXTENTS");
        extents.resize(4, 0);
        return extents == std::vector<std::uint32_t>(4, 0);
    }

    bool hasTitleBar() const
    {
        std::vector<std::uint32_t> extents = m_outside->cardinals(m_id, "_NET_FRAME_EXTENTS");
        extents.resize(4, 0);
        return extents[2] > extents[3];
    }

    QSize minimumSizeHint() const
    {
        const std::vector<std::uint32_t> hints = m_outside->cardinals(m_id, "WM_NORMAL_HINTS");
        return hints.size() >= 7 ? QSize(int(hints[5]), int(hints[6])) : QSize();
    }

    QString shownScreen() const
    {
        QWidget *content = m_view->content();
        if (auto *placeholder = qobject_cast<PlaceholderPage *>(content))
            return placeholder->screenName();
        return content ? QString::fromLatin1(content->metaObject()->className()) : QString();
    }

    // A grey desktop, so that what a window leaves uncovered can be told from black.
    void greyDesktop() const
    {
        xcb_connection_t *connection = m_outside->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const std::uint32_t grey = kDesktop;
        xcb_change_window_attributes(connection, root, XCB_CW_BACK_PIXEL, &grey);
        xcb_clear_area(connection, 1, root, 0, 0, 0, 0);
        xcb_flush(connection);
    }

    // The colour that the screen shows at `point`.
    static QRgb screenPixel(QPoint point)
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixel(0, 0) & 0xffffff;
    }

    // The large window, focused, in the main area.
    void largeAndFocused()
    {
        QVERIFY(await(m_manager->show()));
        QVERIFY(await(m_manager->focus()));
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isFocused(), kWait);
    }

private slots:
    void init()
    {
        Displays::setInstance(createDisplays());
        m_window = std::make_unique<QWidget>();
        // For the corners, see-through where nothing is painted, as the application's window is.
        if (QTest::currentTestFunction() == QByteArrayLiteral("panelCorners"))
            m_window->setAttribute(Qt::WA_TranslucentBackground);
        m_window->setWindowTitle(QStringLiteral("Kelvo"));
        m_window->resize(800, 600);
        m_manager = createWindowManager(m_window.get());
        m_manager->setRequestBound(10s);
        WindowManager::setInstance(m_manager);
        m_outside = std::make_unique<X11Outside>();
        m_id = xcb_window_t(m_window->winId());

        m_monitor = std::make_shared<FakeConnectivityMonitor>();
        QList<Override> overrides = gateOverrides(m_monitor);
        overrides << aiPipelinePortsProvider.overrideWithValue(noTaskPipelinePorts())
                  << fbPatientListProvider.overrideWith([](Ref &) { return Stream<QList<Patient>>::value({}); })
                  << signoutOnCloseObserverProvider.overrideWith(
                         [](Ref &ref) { return std::make_shared<SignoutOnCloseObserver>(ref, [](int) {}); });
        m_scope = std::make_unique<Scope>(overrides);
        m_scope->attachTo(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new RouterView(m_window.get());
        layout->addWidget(m_view);

        QVERIFY(await(m_manager->waitUntilReadyToShow()));
        largeAndFocused();
        QVERIFY(await(m_manager->center()));
        passAllGates(*m_scope, *m_monitor);
        QCOMPARE(router().state().uri, QStringLiteral("/0"));
        QVERIFY(router().observersAttached());
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isAlwaysOnTop(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(hasTitleBar(), kWait);
    }

    void cleanup()
    {
        m_window.reset();
        m_scope.reset();
        WindowManager::setInstance(nullptr);
        Displays::setInstance(nullptr);
        m_manager.reset();
        m_outside.reset();
        applyTheme(buildAppTheme(Brightness::Light));
        QCoreApplication::processEvents();
    }

    // Leaving the window for another application's makes the frameless compact panel at the
    // bottom right: 1150, 670, 260 × 155 with three recent tasks on a 1440 × 900 display.
    void blurMakesCompactPanel()
    {
        setRecentTasks(*m_scope, namedRecentTasks());
        m_outside->focusOtherWindow();
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->bounds(), QRect(1150, 670, 260, 155), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(isFrameless(), kWait);
        QCOMPARE(m_outside->frameRect(m_id), QRect(1150, 670, 260, 155));
        QCOMPARE(minimumSizeHint(), QSize(260, 155));
        QVERIFY(m_manager->isAlwaysOnTop());
        QTRY_COMPARE(shownScreen(), QStringLiteral("kelvo::MiniApp"));
        QCOMPARE(router().state().uri, QStringLiteral("/0"));

        // The compact panel on the screen (a grey desktop behind it), in both themes.
        greyDesktop();
        // A picture of the screen around the panel, not of one window: only its name comes from
        // the writer.
        ManualClock clock;
        const ScreenPictures pictures(QStringLiteral("window"), clock);
        for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            applyTheme(buildAppTheme(brightness));
            QTest::qWait(300);
            const QRect around = QRect(1150, 670, 260, 155).adjusted(-16, -16, 16, 16);
            const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, around.x(), around.y(), around.width(),
                                                                              around.height());
            QVERIFY(shot.save(pictures.pathOf(QStringLiteral("compact-panel"), brightness)));
        }
    }

    // The panel's rounded corners. Without a compositor the window is cut to the rounded
    // rectangle, so the corners show the desktop, not black; with one it keeps its whole
    // rectangle and its see-through corners for the compositor to blend (none really runs here,
    // so the server shows them black). The large window has square corners in both.
    void panelCorners_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("no compositor") << false;
        QTest::newRow("compositor") << true;
    }
    void panelCorners()
    {
        QFETCH(bool, compositor);
        greyDesktop();
        if (compositor)
            m_outside->claimCompositorSelection();
        m_outside->focusOtherWindow();
        const QRect panel(1150, 775, 260, 50);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->bounds(), panel, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(isFrameless(), kWait);
        QTRY_COMPARE(shownScreen(), QStringLiteral("kelvo::MiniApp"));
        const QList<QPoint> corners{panel.topLeft(), panel.topRight(), panel.bottomLeft(), panel.bottomRight()};
        if (compositor) {
            QVERIFY(m_window->mask().isEmpty());
            for (const QPoint corner : corners)
                QTRY_COMPARE(screenPixel(corner), QRgb(0));
        } else {
            QTRY_COMPARE(m_window->mask(), RoundedWindowShape::region(panel.size(), MiniApp::kRadius));
            for (const QPoint corner : corners)
                QTRY_COMPARE(screenPixel(corner), kDesktop);
        }
        // Just past the rounding, on every side, the panel's own colour.
        const QRgb surface = activeTheme().colors.surface.rgb() & 0xffffff;
        for (const QPoint inside : {panel.topLeft() + QPoint(MiniApp::kRadius, 0), panel.topRight() - QPoint(MiniApp::kRadius, 0),
                                    panel.bottomLeft() + QPoint(0, -MiniApp::kRadius), panel.bottomRight() - QPoint(0, MiniApp::kRadius)})
            QTRY_COMPARE(screenPixel(inside), surface);

        test::waitFor(restoreFullWindow(), kWait);
        largeAndFocused();
        QTRY_VERIFY_WITH_TIMEOUT(hasTitleBar(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->size().width() >= compactpanel::largeWindowMinimumSize.width(), kWait);
        QTRY_VERIFY(shownScreen() != QStringLiteral("kelvo::MiniApp"));
        QVERIFY(m_window->mask().isEmpty());
        const x11::ClientRect client = x11::clientRect(m_outside->connection(),
                                                       xcb_setup_roots_iterator(xcb_get_setup(m_outside->connection())).data->root, m_id);
        const QRect large(client.x, client.y, client.width, client.height);
        for (const QPoint corner : {large.topLeft(), large.topRight(), large.bottomLeft(), large.bottomRight()})
            QTRY_VERIFY(screenPixel(corner) != kDesktop);
    }

    // Minimising leaves the window visible as the compact panel, with its open dialog closed;
    // without recent tasks it is 260 × 50.
    void minimiseMakesCompactPanel()
    {
        QDialog dialog(m_window.get());
        dialog.setWindowTitle(QStringLiteral("Settings"));
        dialog.resize(300, 200);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(m_outside->viewable(xcb_window_t(dialog.winId())), kWait);

        QVERIFY(X11Outside::run({QStringLiteral("xdotool"), QStringLiteral("windowminimize"), QString::number(m_id)}));
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->bounds(), QRect(1150, 775, 260, 50), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_outside->viewable(m_id), kWait);
        QVERIFY(!m_manager->isMinimized());
        QVERIFY(!dialog.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(isFrameless(), kWait);
    }

    // Focus going to a dialog of our own is no blur: the window stays large, the dialog open.
    void ownDialogIsNoBlur()
    {
        QDialog dialog(m_window.get());
        dialog.setWindowTitle(QStringLiteral("Settings"));
        dialog.resize(400, 300);
        dialog.show();
        dialog.activateWindow();
        const auto dialogId = xcb_window_t(dialog.winId());
        QTRY_VERIFY_WITH_TIMEOUT(m_outside->focus() == dialogId, kWait);
        QTest::qWait(1000);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_manager->size(), QSize(800, 600));
        QVERIFY(hasTitleBar());

        // Leaving the application from the dialog closes it at once and makes the panel.
        m_outside->focusOtherWindow();
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->size(), QSize(260, 50), kWait);
        QVERIFY(!dialog.isVisible());
    }

    // The settings dialog, frameless over the window, is no blur either; leaving the application
    // takes it away and it is gone.
    void settingsDialogIsNoBlur()
    {
        QPointer<SettingsDialog> dialog = openSettingsDialog(m_view);
        const auto dialogId = xcb_window_t(dialog->winId());
        QTRY_VERIFY_WITH_TIMEOUT(m_outside->focus() == dialogId, kWait);
        QTest::qWait(1000);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(m_manager->size(), QSize(800, 600));
        QVERIFY(hasTitleBar());

        m_outside->focusOtherWindow();
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->size(), QSize(260, 50), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWait);
    }

    // Each mode remembers where it was moved to; the panel goes back there.
    void movesAreRemembered()
    {
        m_outside->focusOtherWindow();
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->bounds(), QRect(1150, 775, 260, 50), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(isFrameless(), kWait);
        QVERIFY(X11Outside::run({QStringLiteral("xdotool"), QStringLiteral("windowmove"), QString::number(m_id),
                                 QStringLiteral("300"), QStringLiteral("200")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_scope->read(positionProvider), std::optional<QPoint>(QPoint(300, 200)), kWait);

        // Back to the large window, moved by the physician.
        test::waitFor(restoreFullWindow(), kWait);
        largeAndFocused();
        const QPoint centred = m_manager->position();
        QVERIFY(X11Outside::run({QStringLiteral("xdotool"), QStringLiteral("windowmove"), QString::number(m_id),
                                 QStringLiteral("100"), QStringLiteral("80")}));
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->position() != centred, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_scope->read(largePositionProvider), std::optional<QPoint>(m_manager->position()), kWait);
        QVERIFY((m_manager->position() - QPoint(100, 80)).manhattanLength() < 40);
        QCOMPARE(m_scope->read(positionProvider), std::optional<QPoint>(QPoint(300, 200)));

        // Leaving again: the panel, now with one recent task, goes where it was moved to.
        setRecentTasks(*m_scope, 1);
        m_outside->focusOtherWindow();
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->bounds(), QRect(300, 200, 260, 85), kWait);
    }

    // Offline: the observers go, the window is an ordinary window with the no-connection
    // screen, and leaving it changes nothing; back online the main area returns.
    void offlineDetachesObservers()
    {
        const auto minimize = m_scope->read(minimizeObserverProvider);
        const auto signout = m_scope->read(signoutOnCloseObserverProvider);
        QVERIFY(m_manager->hasListener(minimize));
        QVERIFY(m_manager->isPreventClose());

        m_monitor->goOffline();
        QCOMPARE(router().state().uri, QStringLiteral("/no-internet"));
        QVERIFY(!m_manager->hasListener(minimize));
        QVERIFY(!m_manager->hasListener(signout));
        QVERIFY(!m_manager->isPreventClose());
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isAlwaysOnTop(), kWait);
        QVERIFY(hasTitleBar());
        QTRY_COMPARE(shownScreen(), QStringLiteral("kelvo::NoConnectionScreen"));
        QVERIFY(!qobject_cast<NoConnectionScreen *>(m_view->content())->isCompact());

        m_outside->focusOtherWindow();
        QTest::qWait(1000);
        QCOMPARE(m_manager->size(), QSize(800, 600));
        QVERIFY(hasTitleBar());

        m_monitor->goOnline();
        QCOMPARE(router().state().uri, QStringLiteral("/0"));
        QVERIFY(m_manager->hasListener(minimize));
        QVERIFY(m_manager->isPreventClose());
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isAlwaysOnTop(), kWait);
    }

    // Closing twice quickly: signed out once, the recordings deleted, exit status 0.
    void closeSignsOutOnceAndExits()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QStringLiteral(KELVO_WINDOW_CLOSE_CHILD), {});
        QVERIFY(child.waitForStarted(kWait));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains('\n'), kWait);
        const QList<QByteArray> ready = output.trimmed().split(' ');
        QCOMPARE(ready.value(0), QByteArray("ready"));
        const QString windowId = QString::fromLatin1(ready.value(1));
        const QString folder = QString::fromUtf8(ready.value(2));
        QVERIFY(QFileInfo(folder).isDir());

        for (int i = 0; i < 2; ++i)
            QVERIFY(X11Outside::run({QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-c"), windowId}));
        QVERIFY(child.waitForFinished(kWait));
        output += child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(output.count("signOut called"), 1);
        QCOMPARE(output.count("Firebase user signed out before exit"), 1);
        QVERIFY(output.contains("[REC] Cleaned up "));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The connection screens in both themes.
    void pictures()
    {
        // The application's own window out of the way (offline first, so that hiding it is no
        // blur): the X server shows a window's pictures with whatever lies above it.
        m_monitor->goOffline();
        m_window->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!m_outside->viewable(m_id), kWait);

        ManualClock clock;
        ScopedClock installed(clock);
        ScreenPictures pictures(QStringLiteral("connection"), clock);
        for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
            applyTheme(buildAppTheme(brightness));
            // A new window for each picture: a window shown again may count as shown before
            // the X server has drawn it anew.
            const auto write = [&](std::unique_ptr<QWidget> screen, QSize size, const QString &name) {
                screen->resize(size);
                QVERIFY(pictures.write(name, brightness, screen.get()));
            };
            write(std::make_unique<NoConnectionScreen>(), QSize(800, 600), QStringLiteral("no-connection-full"));
            write(std::make_unique<NoConnectionScreen>(), QSize(260, 155), QStringLiteral("no-connection-compact"));
            write(std::make_unique<NoConnectionScreen>(), QSize(260, 50), QStringLiteral("no-connection-compact-bar"));
            write(std::make_unique<UpdateRequiredScreen>(), QSize(800, 600), QStringLiteral("update-required"));
        }
    }
};

KELVO_X11_TEST_MAIN_SIZED(TestWindowModes, 1440, 900)
#include "test_window_modes.moc"
