// The router view: the narrow or wide page of each route at every width, the patient page's
// nested scope, the resolver's arguments and the overlay frame of the wide pages.

#include "../window/observer_fixture.h"
#include "fake_window_manager.h"
#include "gate_fixture.h"

#include "core/providers/patient_list_providers.h"
#include "core/providers/selected_patient_providers.h"
#include "core/theme/theme_color.h"
#include "desktop/features/compact_panel/mini_app.h"
#include "desktop/features/connection/no_connection_screen.h"
#include "desktop/features/gates/login_screen.h"
#include "desktop/features/gates/onboarding_screen.h"
#include "desktop/features/gates/pending_approval_screen.h"
#include "desktop/features/navigation/nav_rail.h"
#include "desktop/features/patient/patient_view.h"
#include "desktop/features/session_start/select_a_patient_view.h"
#include "desktop/features/session_start/start_ai_screen.h"
#include "desktop/features/tasks/unassigned_task_screen.h"
#include "desktop/router/go_router.h"
#include "desktop/router/overlay_nav_scaffold.h"
#include "desktop/router/placeholder_page.h"
#include "desktop/router/router_view.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/loading_overlay.h"

#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// The name of a screen, or an empty text for a widget that is none.
QString screenName(QWidget *widget)
{
    if (auto *placeholder = qobject_cast<PlaceholderPage *>(widget))
        return placeholder->screenName();
    if (qobject_cast<NoConnectionScreen *>(widget))
        return QStringLiteral("NoConnectionScreen");
    if (qobject_cast<LoginScreen *>(widget))
        return QStringLiteral("LoginScreen");
    if (qobject_cast<PendingApprovalScreen *>(widget))
        return QStringLiteral("PendingApprovalScreen");
    if (qobject_cast<OnboardingScreen *>(widget))
        return QStringLiteral("OnboardingScreen");
    if (qobject_cast<MiniApp *>(widget))
        return QStringLiteral("MiniApp");
    if (qobject_cast<NavRail *>(widget))
        return QStringLiteral("NavRail");
    if (qobject_cast<SelectAPatientView *>(widget))
        return QStringLiteral("SelectAPatientView");
    if (qobject_cast<StartAIScreen *>(widget))
        return QStringLiteral("StartAIScreen");
    if (qobject_cast<PatientView *>(widget))
        return QStringLiteral("PatientView");
    if (qobject_cast<UnassignedTaskScreen *>(widget))
        return QStringLiteral("UnassignedTaskScreen");
    return QString();
}

// The names of the screens on a page, in layout order: the screens by their name, the frame
// as "OverlayNavScaffold".
QStringList screensOn(QWidget *content)
{
    QStringList names;
    if (!content)
        return names;
    if (const QString name = screenName(content); !name.isEmpty())
        return {name};
    if (auto *scaffold = qobject_cast<OverlayNavScaffold *>(content)) {
        names << QStringLiteral("OverlayNavScaffold");
        for (QWidget *child : scaffold->findChildren<QWidget *>()) {
            if (const QString name = screenName(child); !name.isEmpty())
                names << name;
        }
    }
    return names;
}

} // namespace

class TestRouterView : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeConnectivityMonitor> m_monitor;
    std::unique_ptr<Scope> m_scope;
    std::unique_ptr<QWidget> m_window;
    RouterView *m_view = nullptr;

    GoRouter &router() { return *m_scope->read(goRouterProvider); }

    // The height is fixed at 500 because only the width decides between the narrow and wide page.
    void resize(int width)
    {
        m_window->resize(width, 500);
        // Lets the layout pass the window's new size on to the router view before its width is
        // checked.
        QCoreApplication::processEvents();
        // The view fills the window with zero margins, so its width must equal the window's;
        // otherwise the breakpoint would be tested at a different width than intended.
        QCOMPARE(m_view->width(), width);
    }

private slots:
    void init()
    {
        // The fake window manager is installed before any widget is made, and cleanup sets the
        // instance back to null.
        WindowManager::setInstance(std::make_shared<FakeWindowManager>());
        m_monitor = std::make_shared<FakeConnectivityMonitor>();
        QList<Override> overrides = gateOverrides(m_monitor);
        // The screens' lists: no patients, no tasks.
        overrides << fbPatientListProvider.overrideWith([](Ref &) { return Stream<QList<Patient>>::value({}); })
                  << aiPipelinePortsProvider.overrideWithValue(noTaskPipelinePorts());
        m_scope = std::make_unique<Scope>(overrides);
        // Moves the scope past every gate so that main-area routes are reached instead of a gate
        // screen such as /login.
        passAllGates(*m_scope, *m_monitor);
        m_window = std::make_unique<QWidget>();
        // The scope is attached before the RouterView is created, so Scope::of finds it for the
        // view and every page it builds.
        m_scope->attachTo(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new RouterView(m_window.get());
        layout->addWidget(m_view);
        // 800 is above the 600 breakpoint, so each test starts on a wide page.
        m_window->resize(800, 600);
        m_window->show();
        QCoreApplication::processEvents();
    }

    void cleanup()
    {
        // The window goes before the scope, so no widget outlives the scope it reads from.
        m_window.reset();
        m_scope.reset();
        WindowManager::setInstance(nullptr);
        // Restores the light theme globally, because overlayFrame switches to dark and the theme
        // outlives a single test.
        applyTheme(buildAppTheme(Brightness::Light));
        QCoreApplication::processEvents();
    }

    void pageByWidth_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("screens");

        // Below 600 every main-area route collapses to the same compact panel.
        const QStringList mini{"MiniApp"};
        QTest::newRow("/0 at 599") << "/0" << 599 << mini;
        // 600 itself is already wide, because the narrow class is width < 600.
        QTest::newRow("/0 at 600") << "/0" << 600 << QStringList{"OverlayNavScaffold", "NavRail", "SelectAPatientView"};
        QTest::newRow("/startAi at 599") << "/startAi" << 599 << mini;
        // The start screen is the only wide page here without the OverlayNavScaffold frame.
        QTest::newRow("/startAi at 600") << "/startAi" << 600 << QStringList{"StartAIScreen"};
        QTest::newRow("resolver at 599") << "/resolveTask/t1?fromMini=true" << 599 << mini;
        QTest::newRow("resolver at 600") << "/resolveTask/t1?fromMini=true" << 600
                                         << QStringList{"OverlayNavScaffold", "UnassignedTaskScreen"};
        QTest::newRow("patient at 599") << "/p1" << 599 << mini;
        QTest::newRow("patient at 600") << "/p1" << 600 << QStringList{"OverlayNavScaffold", "NavRail", "PatientView"};
    }

    // Below 600 wide every main-area route shows the compact panel; the choice follows resizes.
    void pageByWidth()
    {
        QFETCH(QString, location);
        QFETCH(int, width);
        QFETCH(QStringList, screens);

        // Navigating first builds the page at 800 wide, so the resize itself must switch the
        // content to the requested width class.
        router().go(location);
        resize(width);
        QCOMPARE(screensOn(m_view->content()), screens);
        QCOMPARE(m_view->isNarrow(), width < 600);

        // The other width class on the same page.
        QWidget *page = m_view->page();
        // Crosses the breakpoint by a single pixel, 599 to 600 or 600 to 599.
        resize(width < 600 ? 600 : 599);
        // The page object survives the resize and only its content is swapped, so a width change
        // never rebuilds the route's page.
        QCOMPARE(m_view->page(), page);
        // For example "/0" at 599 gives {"MiniApp"}, and at 600 the frame list with NavRail and
        // SelectAPatientView.
        QVERIFY(screensOn(m_view->content()) != screens);
        resize(width);
        QCOMPARE(screensOn(m_view->content()), screens);
    }

    // The gate screens are the same at every width, and stay through a resize.
    void gateScreens()
    {
        // Clearing the signed-in user makes the router redirect to /login without any go() call.
        m_scope->notifier(fakeSignedInUserProvider).set(std::nullopt);
        QCOMPARE(router().state().uri, QStringLiteral("/login"));
        resize(599);
        QCOMPARE(screensOn(m_view->content()), QStringList{"LoginScreen"});
        QWidget *content = m_view->content();
        resize(600);
        // The very same content widget remains, so gate screens have no separate narrow and wide
        // forms.
        QCOMPARE(m_view->content(), content);

        // Going offline takes precedence over the login gate; processEvents lets the monitor's
        // change reach the router.
        m_monitor->goOffline();
        QCoreApplication::processEvents();
        QCOMPARE(screensOn(m_view->content()), QStringList{"NoConnectionScreen"});
    }

    // The patient page has a scope in which the selected patient is the route's; elsewhere the
    // default "0" holds.
    void patientPageScope()
    {
        router().go(QStringLiteral("/p1"));
        QVERIFY(m_view->pageScope());
        // The content resolves the page scope rather than the test scope, so providers read inside
        // the patient page see the route's patient.
        QCOMPARE(Scope::of(m_view->content()), m_view->pageScope());
        // The id is the path segment: "/p1" gives "p1".
        QCOMPARE(m_view->pageScope()->read(selectedPatientIdProvider), QStringLiteral("p1"));

        QWidget *first = m_view->page();
        router().go(QStringLiteral("/p2"));
        // Another patient gets a new page and scope, and the old page is not reused.
        QVERIFY(m_view->page() != first);
        QCOMPARE(Scope::of(m_view->content())->read(selectedPatientIdProvider), QStringLiteral("p2"));

        router().go(QStringLiteral("/startAi"));
        // Pages outside the patient route have no page scope, so their content reads the test
        // scope directly.
        QVERIFY(!m_view->pageScope());
        QCOMPARE(Scope::of(m_view->content()), m_scope.get());
        QCOMPARE(Scope::of(m_view->content())->read(selectedPatientIdProvider), QStringLiteral("0"));
    }

    void unassignedTaskArguments_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("taskId");
        QTest::addColumn<bool>("fromMini");
        QTest::newRow("true") << "/resolveTask/t1?fromMini=true" << "t1" << true;
        QTest::newRow("false") << "/resolveTask/t1?fromMini=false" << "t1" << false;
        // The match is case-sensitive, so "TRUE" reads as false.
        QTest::newRow("upper case") << "/resolveTask/t1?fromMini=TRUE" << "t1" << false;
        // "1" is not taken as true either.
        QTest::newRow("one") << "/resolveTask/t1?fromMini=1" << "t1" << false;
        QTest::newRow("empty") << "/resolveTask/t1?fromMini=" << "t1" << false;
        // Without the parameter fromMini is false, and the task id still comes from the path.
        QTest::newRow("none") << "/resolveTask/t2" << "t2" << false;
    }

    // fromMini only for the text "true".
    void unassignedTaskArguments()
    {
        QFETCH(QString, location);
        QFETCH(QString, taskId);
        QFETCH(bool, fromMini);

        router().go(location);
        // The arguments are parsed from the router state alone, not from a built page, so the
        // result is the same at any width.
        const RouterView::UnassignedTaskArguments arguments = RouterView::unassignedTaskArguments(router().state());
        QCOMPARE(arguments.taskId, taskId);
        QCOMPARE(arguments.fromMini, fromMini);
    }

    // The wide pages' frame: the theme's secondary colour at 0.99, following the theme.
    void overlayFrame()
    {
        // At 800 the content is the scaffold; at a narrow width the cast below would give null.
        resize(800);
        auto *scaffold = qobject_cast<OverlayNavScaffold *>(m_view->content());
        QVERIFY(scaffold);
        // A widget inside the frame, here the NavRail, finds the frame's own overlay through
        // overlayOf.
        QCOMPARE(OverlayNavScaffold::overlayOf(scaffold->findChild<NavRail *>()), scaffold->overlay());
        QCOMPARE(scaffold->overlay()->color(), withOpacity(activeTheme().colors.secondary, 0.99));
        // The overlay starts hidden until something shows it.
        QVERIFY(!scaffold->overlay()->isOverlayVisible());

        applyTheme(buildAppTheme(Brightness::Dark));
        // The existing overlay must pick up the new theme's colour without the page being rebuilt.
        QCoreApplication::processEvents();
        QCOMPARE(scaffold->overlay()->color(), withOpacity(buildAppTheme(Brightness::Dark).colors.secondary, 0.99));
        // Pins the overlay's fade times: 35 ms in, 150 ms out.
        QCOMPARE(LoadingOverlay::kFadeIn, std::chrono::milliseconds(35));
        QCOMPARE(LoadingOverlay::kFadeOut, std::chrono::milliseconds(150));
    }
};

QTEST_MAIN(TestRouterView)
#include "test_router_view.moc"
