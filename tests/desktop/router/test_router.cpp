// The router: its gates for every gate state and location, the pin to the AI session's patient,
// the redirect bound, the five followed holders and their lines, and the window behaviour it
// applies (on a window manager in memory).

#include "fake_window_manager.h"
#include "gate_fixture.h"

#include "core/providers/ai_session_state.h"
#include "desktop/router/desktop_navigation_service.h"
#include "desktop/router/go_router.h"
#include "desktop/router/path_router.h"
#include "desktop/window/minimize_observer.h"
#include "desktop/window/signout_on_close_observer.h"
#include "platform/log/console_log.h"
#include "platform/reporting/error_reporting.h"

#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Each value names the first gate that fails for the router (connectivity, then sign-in, then
// profile arrival, then approval, then onboarding); AllPass means none fails. setGates reaches
// each one, and gateTable_data pairs each with the screen it should land on.
enum class GateState { Offline, SignedOut, NoProfileYet, NotApproved, NotOnboarded, AllPass };

// Gives the readable name used in the data row tags, such as "not approved, /p1". The final empty
// return covers a value outside the enum's range, which the switch does not handle.
QString gateName(GateState state)
{
    switch (state) {
    case GateState::Offline:
        return QStringLiteral("offline");
    case GateState::SignedOut:
        return QStringLiteral("signed out");
    case GateState::NoProfileYet:
        return QStringLiteral("no profile yet");
    case GateState::NotApproved:
        return QStringLiteral("not approved");
    case GateState::NotOnboarded:
        return QStringLiteral("not onboarded");
    case GateState::AllPass:
        return QStringLiteral("all pass");
    }
    return {};
}

// The router in a scope of its own, over the gates under the test's control.
struct RouterFixture
{
    // Shared because two parties use it: the test drives it directly, and the scope's
    // connectivityMonitorProvider override holds it as the monitor the router watches.
    std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
    // Members are initialised in declaration order, so monitor already exists when gateOverrides
    // copies it into the override list. Moving this member above monitor would pass an empty
    // pointer.
    Scope scope{gateOverrides(monitor)};
    // A do-nothing listener that keeps goRouterProvider subscribed for the fixture's life. Without
    // it the router is disposed one event-loop turn after its last listener (see
    // disposalKeepsTheCloseObserver), and later reads could build a different router.
    Subscription keep = scope.listen(goRouterProvider, [](const std::shared_ptr<GoRouter> &) {});

    // Dereferences the provider's shared pointer. The reference stays valid only while keep holds
    // the subscription.
    GoRouter &router() { return *scope.read(goRouterProvider); }
    // The full uri, query included. For example, "/resolveTask/t1?fromMini=true" compares
    // unchanged, while matchedLocation would drop the query.
    QString location() { return router().state().uri; }

    // Expects a fresh fixture: nothing is reset first. Apart from Offline and AllPass, the states
    // leave the monitor as constructed, so the table's expectations for them rely on it starting
    // connected.
    void setGates(GateState state)
    {
        // Offline first passes every other gate and then drops connectivity, so the connectivity
        // gate is the only one that fails.
        if (state == GateState::Offline) {
            passAllGates(scope, *monitor);
            monitor->goOffline();
            return;
        }
        switch (state) {
        // The signed-in user keeps its built value, nullopt, so the auth gate fails. Only the
        // profile holder is given a value, the empty model.
        case GateState::SignedOut:
            scope.notifier(fakeProfileProvider).set(UserModel::empty());
            break;
        // The user is set but the profile stays nullopt, so the userStreamProvider override
        // returns a stream that never emits. The table expects /pending-approval for this state.
        case GateState::NoProfileYet:
            scope.notifier(fakeSignedInUserProvider).set(physician());
            break;
        case GateState::NotApproved:
            scope.notifier(fakeSignedInUserProvider).set(physician());
            scope.notifier(fakeProfileProvider).set(profile(false, true));
            break;
        case GateState::NotOnboarded:
            scope.notifier(fakeSignedInUserProvider).set(physician());
            scope.notifier(fakeProfileProvider).set(profile(true, false));
            break;
        // Only AllPass reaches here, because Offline returned above.
        default:
            passAllGates(scope, *monitor);
            break;
        }
    }
};

} // namespace

// Registers GateState with Qt's meta-type system so addColumn and QFETCH can carry it in data
// rows.
Q_DECLARE_METATYPE(GateState)

class TestRouter : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeWindowManager> m_window;

private slots:
    // Runs before every test function. Each test gets a new fake window manager, registered as the
    // global instance, so its calls list and flags start empty.
    void init()
    {
        m_window = std::make_shared<FakeWindowManager>();
        WindowManager::setInstance(m_window);
    }

    // Runs after every test function. It unregisters the manager, then processes pending events so
    // deferred work from the finished test, such as a router disposal, runs before the next init.
    void cleanup()
    {
        WindowManager::setInstance(nullptr);
        QCoreApplication::processEvents();
    }

    // Builds the cross product of 6 gate states and 8 locations, which gives 48 rows of gateTable.
    void gateTable_data()
    {
        QTest::addColumn<GateState>("gates");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("mainArea");

        // Covers every gate screen, the main area's /0, /startAi, a task route with a query and a
        // patient id.
        const QStringList locations{"/0", "/login", "/no-internet", "/pending-approval", "/onboarding",
                                    "/startAi", "/resolveTask/t1?fromMini=true", "/p1"};
        // An empty screen marks AllPass, where no gate screen is forced and the expected location
        // is computed per row.
        const QList<std::pair<GateState, QString>> gates{
            {GateState::Offline, "/no-internet"},        {GateState::SignedOut, "/login"},
            {GateState::NoProfileYet, "/pending-approval"}, {GateState::NotApproved, "/pending-approval"},
            {GateState::NotOnboarded, "/onboarding"},    {GateState::AllPass, QString()},
        };
        for (const auto &[state, gateScreen] : gates) {
            for (const QString &location : locations) {
                QString expected = gateScreen;
                // Past all gates, a gate screen is redirected to /0 and any other location is
                // kept. For example, AllPass with "/login" expects "/0", and with "/p1" expects
                // "/p1".
                if (expected.isEmpty())
                    expected = GoRouter::isGatePath(location) ? QStringLiteral("/0") : location;
                // mainArea is true only on AllPass rows, where gateScreen is empty.
                QTest::addRow("%s, %s", qPrintable(gateName(state)), qPrintable(location))
                    << state << location << expected << gateScreen.isEmpty();
            }
        }
    }

    // Every navigation ends on the earliest gate that does not pass; past all of them a gate
    // screen leads to /0 and the main area's routes are reached.
    void gateTable()
    {
        QFETCH(GateState, gates);
        QFETCH(QString, location);
        QFETCH(QString, expected);
        QFETCH(bool, mainArea);

        // A new fixture per row, since setGates relies on starting from the fixture's initial
        // state.
        RouterFixture fixture;
        fixture.setGates(gates);
        fixture.router().go(location);
        QCOMPARE(fixture.location(), expected);
        QCOMPARE(fixture.router().isMainArea(), mainArea);
        // Observers, prevent-close and always-on-top all follow the same rule: on in the main
        // area, off on any gate screen.
        QCOMPARE(fixture.router().observersAttached(), mainArea);
        QCOMPARE(m_window->preventClose, mainArea);
        QCOMPARE(m_window->alwaysOnTop, mainArea);
    }

    // Leaving a gate screen passes through /0; a gate that starts to fail takes the window to it.
    void gatesFollowTheHolders()
    {
        RouterFixture fixture;
        // No go has been called: the router applies its redirect when built. With nobody signed
        // in, that puts it on /login.
        QCOMPARE(fixture.location(), QStringLiteral("/login"));

        fixture.scope.notifier(fakeSignedInUserProvider).set(physician());
        // Signed in but no profile yet, so the profile stream has not emitted and the router waits
        // on /pending-approval.
        QCOMPARE(fixture.location(), QStringLiteral("/pending-approval"));
        fixture.scope.notifier(fakeProfileProvider).set(profile(false, false));
        QCOMPARE(fixture.location(), QStringLiteral("/pending-approval"));
        fixture.scope.notifier(fakeProfileProvider).set(profile(true, false));
        QCOMPARE(fixture.location(), QStringLiteral("/onboarding"));
        fixture.scope.notifier(fakeProfileProvider).set(profile(true, true));
        // With every gate passing, the gate screen /onboarding leads to /0.
        QCOMPARE(fixture.location(), QStringLiteral("/0"));

        // Leaving for /p7 and then losing connectivity shows that the earlier location is not
        // restored. Back online, /no-internet is a gate screen and so leads to /0.
        fixture.router().go(QStringLiteral("/p7"));
        fixture.monitor->goOffline();
        QCOMPARE(fixture.location(), QStringLiteral("/no-internet"));
        fixture.monitor->goOnline();
        QCOMPARE(fixture.location(), QStringLiteral("/0"));

        fixture.scope.notifier(fakeSignedInUserProvider).set(std::nullopt);
        QCOMPARE(fixture.location(), QStringLiteral("/login"));
    }

    // Each followed holder prints its line, then the redirect runs again.
    void followedHoldersPrintTheirLines()
    {
        // Capture starts before the fixture so the line printed while the router is built is
        // caught.
        ConsoleLogCapture console;
        RouterFixture fixture;
        QVERIFY(console.contains(QStringLiteral("rebuilding gorouter")));

        fixture.scope.notifier(fakeSignedInUserProvider).set(physician());
        QVERIFY(console.contains(QStringLiteral("Router detected auth state change: uid-physician")));
        fixture.scope.notifier(fakeProfileProvider).set(profile(false, true));
        // The user info line carries the profile's approval flag: profile(false, true) prints
        // false.
        QVERIFY(console.contains(QStringLiteral("Router detected user info change: false")));
        fixture.scope.notifier(fakeProfileProvider).set(profile(true, true));
        QVERIFY(console.contains(QStringLiteral("Router detected user info change: true")));
        QVERIFY(console.contains(QStringLiteral("Router detected onboarding completion change: true")));
        // While a new profile loads, the latest one is told.
        console.clear();
        fixture.scope.notifier(fakeProfileProvider).set(std::nullopt);
        // The profile stream now never emits, yet the router still prints the last approval value
        // and stays on /0, so it keeps the last profile while a new one loads.
        QVERIFY(console.contains(QStringLiteral("Router detected user info change: true")));
        QCOMPARE(fixture.location(), QStringLiteral("/0"));
        fixture.scope.notifier(fakeProfileProvider).set(profile(true, true));

        // The AI patient change is checked by toggling, not by a fixed value: the refresh flag
        // flips on each change, and its starting value depends on earlier events.
        const bool refreshBefore = fixture.router().refreshFlag();
        fixture.scope.notifier(aISelectedPatientIdProvider).setState(QStringLiteral("p1"));
        // An absent id is printed as null.
        QVERIFY(console.contains(QStringLiteral("Router detected ai selected patient ID change from: null to p1")));
        QCOMPARE(fixture.router().refreshFlag(), !refreshBefore);
        fixture.scope.notifier(aISelectedPatientIdProvider).setState(QStringLiteral("p2"));
        QVERIFY(console.contains(QStringLiteral("Router detected ai selected patient ID change from: p1 to p2")));
        fixture.scope.notifier(aISelectedPatientIdProvider).setState(std::nullopt);
        QVERIFY(console.contains(QStringLiteral("Router detected ai selected patient ID change from: p2 to null")));

        fixture.monitor->goOffline();
        // The connectivity line prints true after going offline and false after coming back
        // online.
        QVERIFY(console.contains(QStringLiteral("Router detected connectivity change: true")));
        fixture.monitor->goOnline();
        QVERIFY(console.contains(QStringLiteral("Router detected connectivity change: false")));

        fixture.scope.notifier(fakeSignedInUserProvider).set(std::nullopt);
        // A signed-out user is printed as null.
        QVERIFY(console.contains(QStringLiteral("Router detected auth state change: null")));
    }

    // While the AI session has a patient, every main-area navigation ends on that patient.
    void pendingPatientPathPins()
    {
        RouterFixture fixture;
        fixture.setGates(GateState::AllPass);
        // The location starts on another patient so the pin's effect is visible.
        fixture.router().go(QStringLiteral("/p2"));

        // Selecting a patient moves the router at once, without a go call.
        fixture.scope.notifier(aISelectedPatientIdProvider).setState(QStringLiteral("p1"));
        // The pending path holds the bare id, without the leading slash.
        QCOMPARE(fixture.router().pendingPatientPath(), std::optional<QString>(QStringLiteral("p1")));
        QCOMPARE(fixture.location(), QStringLiteral("/p1"));
        // Even /login, a gate screen, ends on the pinned patient while all gates pass.
        for (const QString &elsewhere : {QStringLiteral("/0"), QStringLiteral("/p2"), QStringLiteral("/startAi"),
                                         QStringLiteral("/resolveTask/t1?fromMini=true"), QStringLiteral("/login")}) {
            fixture.router().go(elsewhere);
            QCOMPARE(fixture.location(), QStringLiteral("/p1"));
        }
        QCOMPARE(fixture.router().currentPatientId(), QStringLiteral("p1"));

        // The gates still come first.
        fixture.monitor->goOffline();
        QCOMPARE(fixture.location(), QStringLiteral("/no-internet"));
        fixture.monitor->goOnline();
        QCOMPARE(fixture.location(), QStringLiteral("/p1"));

        // Clearing the selected patient releases the pin, and ordinary navigation resumes.
        fixture.scope.notifier(aISelectedPatientIdProvider).setState(std::nullopt);
        QCOMPARE(fixture.router().pendingPatientPath(), std::nullopt);
        fixture.router().go(QStringLiteral("/p2"));
        QCOMPARE(fixture.location(), QStringLiteral("/p2"));
        fixture.router().go(QStringLiteral("/startAi"));
        QCOMPARE(fixture.location(), QStringLiteral("/startAi"));
    }

    // A patient route without an id leads to /0; the route's parameters and query are decoded.
    void routesAndParameters()
    {
        RouterFixture fixture;
        fixture.setGates(GateState::AllPass);
        GoRouter &router = fixture.router();

        router.go(QStringLiteral("/p1"));
        // "/" carries no patient id and is redirected to /0, whose id is "0".
        router.go(QStringLiteral("/"));
        QCOMPARE(fixture.location(), QStringLiteral("/0"));
        QCOMPARE(router.currentPatientId(), QStringLiteral("0"));

        // The id is percent-decoded and the trailing slash is tolerated. state().path holds the
        // matched pattern, not the location.
        router.go(QStringLiteral("/patient%20one/"));
        QCOMPARE(router.state().path, QStringLiteral("/:patientId"));
        QCOMPARE(router.currentPatientId(), QStringLiteral("patient one"));

        // %2F decodes inside the parameter, so "t%2F1" stays one segment and gives taskId "t/1".
        // Query values are decoded too ("a%20b" gives "a b"), while matchedLocation keeps the
        // encoding and drops the query.
        router.go(QStringLiteral("/resolveTask/t%2F1?fromMini=true&x=a%20b"));
        QCOMPARE(router.state().path, QStringLiteral("/resolveTask/:taskId"));
        QCOMPARE(router.state().pathParameter(QStringLiteral("taskId")), std::optional<QString>(QStringLiteral("t/1")));
        QCOMPARE(router.state().queryParameter(QStringLiteral("fromMini")), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(router.state().queryParameter(QStringLiteral("x")), std::optional<QString>(QStringLiteral("a b")));
        QCOMPARE(router.state().matchedLocation, QStringLiteral("/resolveTask/t%2F1"));
        // A non-patient route reports patient "0".
        QCOMPARE(router.currentPatientId(), QStringLiteral("0"));

        // A location that no route takes is refused: the router stays.
        ConsoleLogCapture console;
        // Three segments match neither the patient route nor the task route.
        router.go(QStringLiteral("/a/b/c"));
        QCOMPARE(router.state().path, QStringLiteral("/resolveTask/:taskId"));
        // The message names the kept uri exactly as stored, with its encoding and query.
        QVERIFY(console.contains(QStringLiteral("Router found no route for /a/b/c, staying on "
                                                "/resolveTask/t%2F1?fromMini=true&x=a%20b")));
    }

    // A chain of redirects longer than the limit is refused: the router stays and says why.
    void redirectBound()
    {
        ConsoleLogCapture console;
        int redirects = 0;
        // Two routes, "/:n" and "/home". The redirect leaves /home alone and turns any other
        // location "/n" into "/n+1", so from /1 the chain never ends.
        PathRouter endless({{QStringLiteral("/:n")}, {QStringLiteral("/home")}},
                           [&](const RouterState &state) -> std::optional<QString> {
                               if (state.matchedLocation == QLatin1String("/home"))
                                   return std::nullopt;
                               ++redirects;
                               return QStringLiteral("/") + QString::number(state.matchedLocation.mid(1).toInt() + 1);
                           },
                           QStringLiteral("/home"));
        // The initial location is accepted because the redirect returns nullopt for /home.
        QCOMPARE(endless.state().uri, QStringLiteral("/home"));
        QSignalSpy changes(&endless, &PathRouter::stateChanged);
        // From /1 the router tries /2, /3 and onward, counting each redirect call.
        endless.go(QStringLiteral("/1"));
        QCOMPARE(endless.state().uri, QStringLiteral("/home"));
        // The redirect runs once more than the limit before the chain is refused. With the limit
        // of 5 named in the message, that is 6 calls.
        QCOMPARE(redirects, PathRouter::defaultRedirectLimit + 1);
        // A refused navigation emits no state change.
        QCOMPARE(changes.count(), 0);
        QVERIFY(console.contains(QStringLiteral("Router redirect limit of 5 reached going to /1, staying on /home")));

        // The router's own loop: an empty patient selected by the AI session leads "/" to /0,
        // and /0 back to "/".
        RouterFixture fixture;
        fixture.setGates(GateState::AllPass);
        fixture.router().go(QStringLiteral("/p3"));
        console.clear();
        // An empty id is still a selected patient. The pin then sends "/" to /0 and /0 back to
        // "/", a loop the bound stops.
        fixture.scope.notifier(aISelectedPatientIdProvider).setState(QString());
        QCOMPARE(fixture.location(), QStringLiteral("/p3"));
        // Re-running the redirect for the current location hits the limit, and the router keeps
        // /p3.
        QVERIFY(console.contains(QStringLiteral("Router redirect limit of 5 reached going to /p3, staying on /p3")));
    }

    // The window behaviour: an ordinary window on the gates, observers and always-on-top in the
    // main area; going offline detaches the observers.
    void windowBehavior()
    {
        RouterFixture fixture;
        // At construction, with nobody signed in.
        QCOMPARE(m_window->calls.mid(0, 2),
                 (QStringList{"setAlwaysOnTop false", "setTitleBarStyle normal buttons"}));
        QVERIFY(!fixture.router().observersAttached());

        // The observers are read before the gates pass so the same instances can be checked as the
        // window manager's listeners.
        const auto minimize = fixture.scope.read(minimizeObserverProvider);
        const auto signout = fixture.scope.read(signoutOnCloseObserverProvider);
        // Clearing first means the count below sees only the calls from this transition.
        m_window->calls.clear();
        fixture.setGates(GateState::AllPass);
        QVERIFY(fixture.router().observersAttached());
        QVERIFY(m_window->hasListener(minimize));
        QVERIFY(m_window->hasListener(signout));
        QVERIFY(m_window->preventClose);
        QVERIFY(m_window->alwaysOnTop);
        // Prevent-close is requested exactly once on entering the main area, even though the
        // router passes through /pending-approval and /0 to get there.
        QCOMPARE(m_window->calls.count(QStringLiteral("setPreventClose true")), 1);

        // On a gate screen, everything is undone: observers detached, close allowed, not on top,
        // normal title bar with buttons.
        fixture.monitor->goOffline();
        QCOMPARE(fixture.location(), QStringLiteral("/no-internet"));
        QVERIFY(!fixture.router().observersAttached());
        QVERIFY(!m_window->hasListener(minimize));
        QVERIFY(!m_window->hasListener(signout));
        QVERIFY(!m_window->preventClose);
        QVERIFY(!m_window->alwaysOnTop);
        QCOMPARE(m_window->titleBarStyle, TitleBarStyle::Normal);
        QVERIFY(m_window->windowButtonsVisible);

        // Back online, the route goes to /0 and the main-area behaviour is applied again.
        fixture.monitor->goOnline();
        QCOMPARE(fixture.location(), QStringLiteral("/0"));
        QVERIFY(fixture.router().observersAttached());
        QVERIFY(m_window->hasListener(minimize));
        QVERIFY(m_window->alwaysOnTop);

        // The same observers for the life of the scope.
        QCOMPARE(fixture.scope.read(minimizeObserverProvider), minimize);

        // Without a window manager the behaviour is printed, never thrown.
        ConsoleLogCapture console;
        // With no manager registered, updateWindowBehavior logs the failure instead of throwing.
        WindowManager::setInstance(nullptr);
        fixture.router().updateWindowBehavior(QStringLiteral("/login"));
        QVERIFY(console.contains(QStringLiteral("Window request failed: no window manager is registered")));
        // Re-registered so the fixture's teardown at the end of this test still finds the fake.
        WindowManager::setInstance(m_window);
    }

    // When the router goes away, only the minimise observer is removed: closing still signs out.
    void disposalKeepsTheCloseObserver()
    {
        // Its own scope rather than RouterFixture, so the router's only subscription can be
        // dropped partway through the test.
        auto monitor = std::make_shared<FakeConnectivityMonitor>();
        Scope scope(gateOverrides(monitor));
        passAllGates(scope, *monitor);
        {
            // Ending this block drops the last listener of goRouterProvider.
            Subscription keep = scope.listen(goRouterProvider, [](const std::shared_ptr<GoRouter> &) {});
            QVERIFY(scope.read(goRouterProvider)->observersAttached());
        }
        QCoreApplication::processEvents(); // the router is disposed one turn after its last observer
        // After disposal the minimise listener is gone, but the sign-out-on-close listener stays
        // and prevent-close stays set.
        QVERIFY(!m_window->hasListener(scope.read(minimizeObserverProvider)));
        QVERIFY(m_window->hasListener(scope.read(signoutOnCloseObserverProvider)));
        QVERIFY(m_window->preventClose);
    }

    // The core's navigation service: go, and the current route's pattern.
    void navigationService()
    {
        RouterFixture fixture;
        fixture.setGates(GateState::AllPass);
        // The service works from the scope, so it drives the same router the fixture reads.
        DesktopNavigationService service(fixture.scope);
        service.go(QStringLiteral("/startAi"));
        // currentPath returns the matched pattern. For /startAi the pattern and the location
        // coincide.
        QCOMPARE(service.currentPath(), std::optional<QString>(QStringLiteral("/startAi")));
        service.go(QStringLiteral("/p9"));
        // The pattern is /:patientId while the location stays concrete.
        QCOMPARE(service.currentPath(), std::optional<QString>(QStringLiteral("/:patientId")));
        QCOMPARE(fixture.location(), QStringLiteral("/p9"));
        service.go(QStringLiteral("/resolveTask/t1?fromMini=false"));
        QCOMPARE(service.currentPath(), std::optional<QString>(QStringLiteral("/resolveTask/:taskId")));
    }

    // Every change of location is a navigation breadcrumb of the error reports, without queries.
    void navigationBreadcrumbs()
    {
        QList<reporting::Breadcrumb> crumbs;
        reporting::ReportingOptions options;
        options.dsn = QStringLiteral("https://0123456789abcdef0123456789abcdef@127.0.0.1:9/1");
        // Copies the event's breadcrumbs, then returns nullopt so the event is dropped rather than
        // sent.
        options.beforeSend = [&](reporting::ReportEvent event) -> std::optional<reporting::ReportEvent> {
            crumbs = event.breadcrumbs;
            return std::nullopt;
        };
        reporting::setErrorReportingClient(std::make_unique<reporting::ErrorReportingClient>(options));

        RouterFixture fixture;
        // Passing the gates already records two navigations: /login to /pending-approval when the
        // user is set, and on to /0 when the profile arrives. The initial /login is not a change,
        // so it records none.
        fixture.setGates(GateState::AllPass);
        fixture.router().go(QStringLiteral("/resolveTask/t1?fromMini=true"));
        fixture.router().go(QStringLiteral("/p1"));
        // Capturing an exception runs beforeSend, which is the only place crumbs is filled.
        reporting::captureException(AsyncError::fromMessage(QStringLiteral("test")));
        // Unregistered so later tests run without this client.
        reporting::setErrorReportingClient(nullptr);

        QStringList steps;
        for (const reporting::Breadcrumb &crumb : std::as_const(crumbs)) {
            // Only navigation crumbs are kept; crumbs of any other type are ignored.
            if (crumb.type == QLatin1String("navigation"))
                steps << crumb.from + QStringLiteral(" -> ") + crumb.to;
        }
        // The task step appears as /resolveTask/t1: the query is left out of breadcrumbs.
        QCOMPARE(steps, (QStringList{"/login -> /pending-approval", "/pending-approval -> /0",
                                     "/0 -> /resolveTask/t1", "/resolveTask/t1 -> /p1"}));
    }

    // The state change signal carries each new location once.
    void stateChanges()
    {
        RouterFixture fixture;
        fixture.setGates(GateState::AllPass);
        QSignalSpy changes(&fixture.router(), &GoRouter::stateChanged);
        fixture.router().go(QStringLiteral("/p1"));
        // Going to the current location emits nothing.
        fixture.router().go(QStringLiteral("/p1"));
        // /login is redirected to /0, and only the final location is signalled.
        fixture.router().go(QStringLiteral("/login"));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(0).at(0).value<RouterState>().uri, QStringLiteral("/p1"));
        QCOMPARE(changes.at(1).at(0).value<RouterState>().uri, QStringLiteral("/0"));

        // A listener that navigates: every listener hears the states in their order.
        QStringList first, second;
        // This listener navigates from inside the signal: on /p2 it starts a go to /p3.
        connect(&fixture.router(), &GoRouter::stateChanged, this, [&](const RouterState &state) {
            first << state.uri;
            if (state.uri == QLatin1String("/p2"))
                fixture.router().go(QStringLiteral("/p3"));
        });
        connect(&fixture.router(), &GoRouter::stateChanged, this,
                [&](const RouterState &state) { second << state.uri; });
        fixture.router().go(QStringLiteral("/p2"));
        // Both listeners hear /p2 before /p3, so the nested navigation does not reach the second
        // listener ahead of the state it has not yet received.
        QCOMPARE(first, (QStringList{"/p2", "/p3"}));
        QCOMPARE(second, (QStringList{"/p2", "/p3"}));
        QCOMPARE(fixture.location(), QStringLiteral("/p3"));
        // The lambdas capture locals and the fixture by reference while their context, this,
        // outlives them. Disconnecting prevents an emission during later teardown from touching
        // destroyed objects.
        disconnect(&fixture.router(), nullptr, this, nullptr);
    }
};

// Creates the application object and runs every private slot as a test, with init and cleanup
// around each.
QTEST_MAIN(TestRouter)
#include "test_router.moc"
