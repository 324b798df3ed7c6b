// The compact panel's growth under a real X server and openbox on a 1440 × 900 screen, with the
// real window manager: a new recent task raises the panel by 35 with its bottom edge where it
// was, and when the new top would lie above the screen the window only gets the new size.

#include "../../router/gate_fixture.h"
#include "../../window/observer_fixture.h"
#include "coro_wait.h"
#include "x11_display.h"
#include "x11_outside.h"

#include "core/providers/patient_list_providers.h"
#include "desktop/features/compact_panel/mini_app.h"
#include "desktop/router/go_router.h"
#include "desktop/router/router_view.h"
#include "desktop/window/signout_on_close_observer.h"
#include "platform/window/displays.h"
#include "platform/window/window_manager.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using namespace std::chrono_literals;

namespace {

constexpr int kWait = 20000;

template<class T>
T await(QCoro::Task<T> task)
{
    return test::waitFor(std::move(task), kWait);
}

} // namespace

class TestNavigationX11 : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeConnectivityMonitor> m_monitor;
    std::unique_ptr<Scope> m_scope;
    std::unique_ptr<QWidget> m_window;
    std::shared_ptr<WindowManager> m_manager;
    std::unique_ptr<X11Outside> m_outside;
    xcb_window_t m_id = XCB_NONE;

private slots:
    void init()
    {
        Displays::setInstance(createDisplays());
        m_window = std::make_unique<QWidget>();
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
        layout->addWidget(new RouterView(m_window.get()));

        QVERIFY(await(m_manager->waitUntilReadyToShow()));
        QVERIFY(await(m_manager->show()));
        QVERIFY(await(m_manager->focus()));
        passAllGates(*m_scope, *m_monitor);
        QTRY_VERIFY_WITH_TIMEOUT(m_scope->read(goRouterProvider)->observersAttached(), kWait);

        // The panel as leaving the window makes it: 260 × 50 at the bottom right.
        m_outside->focusOtherWindow();
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->bounds(), QRect(1150, 775, 260, 50), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->findChild<MiniApp *>(), kWait);
    }

    void cleanup()
    {
        m_window.reset();
        m_scope.reset();
        m_outside.reset();
        WindowManager::setInstance(nullptr);
        m_manager.reset();
        Displays::setInstance(nullptr);
    }

    // One task: 85 high, top 35 higher, bottom still at 825; a second: 120 high.
    void newTaskRaisesThePanel()
    {
        setRecentTasks(*m_scope, 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->bounds(), QRect(1150, 740, 260, 85), kWait);
        QCOMPARE(m_outside->frameRect(m_id), QRect(1150, 740, 260, 85));
        setRecentTasks(*m_scope, 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->bounds(), QRect(1150, 705, 260, 120), kWait);
        QVERIFY(m_window->findChild<MiniApp *>()->strip()->isVisible());
    }

    // Near the top of the screen the panel cannot grow upwards: it keeps its top and grows down.
    void topAboveTheScreenGivesTheSizeOnly()
    {
        QVERIFY(await(m_manager->setBounds(QRect(1150, 10, 260, 50))));
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->bounds(), QRect(1150, 10, 260, 50), kWait);
        setRecentTasks(*m_scope, 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->size(), QSize(260, 120), kWait);
        QCOMPARE(m_manager->bounds().topLeft(), QPoint(1150, 10));
    }
};

KELVO_X11_TEST_MAIN_SIZED(TestNavigationX11, 1440, 900)
#include "test_navigation_x11.moc"
