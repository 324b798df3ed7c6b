/*
 * Builds the application's router on a PathRouter whose global redirect checks four gates in a
 * fixed order, sending the user to a gate's screen while it fails and back to /0 when a gate
 * screen is left after its gate passes. Each of the five followed holders prints a line and
 * inverts the refresh flag, which reruns the redirect on the current location; all but the AI
 * session's patient also update the window behaviour. The redirect, readGates and
 * updateWindowBehavior all read through m_ref, so after dispose() clears it none of them redirects
 * or touches the window. The window observers are attached on entering the main area and detached
 * on leaving it, with m_observersAttached recording which side the window is on.
 */
#include "desktop/router/go_router.h"

#include "core/providers/ai_session_state.h"
#include "core/providers/auth_providers.h"
#include "core/providers/connectivity_provider.h"
#include "core/providers/onboarding_completed.h"
#include "core/providers/user_stream_provider.h"
#include "desktop/window/minimize_observer.h"
#include "desktop/window/signout_on_close_observer.h"
#include "desktop/window/window_request.h"
#include "platform/log/console_log.h"
#include "platform/reporting/error_reporting.h"
#include "platform/window/window_manager.h"

namespace kelvo {

namespace {

QString flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// The text of an optional id in the log lines, "null" when there is none.
QString optionalText(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

// The route /:patientId leads an absent or empty id to /0.
std::optional<QString> patientRedirect(const RouterState &state)
{
    const std::optional<QString> id = state.pathParameter(QStringLiteral("patientId"));
    // An absent or empty parameter goes to /0; the chain restarts there, and the global redirect
    // runs again on it.
    if (!id || id->isEmpty())
        return QString::fromLatin1(GoRouter::mainPath);
    return std::nullopt;
}

} // namespace

// The holder runs goRouter to build the router; the onDispose callback registered in initialize
// runs dispose() when the holder is disposed.
const Provider<std::shared_ptr<GoRouter>> goRouterProvider = Provider<std::shared_ptr<GoRouter>>::autoDispose(goRouter);

std::shared_ptr<GoRouter> goRouter(Ref &ref)
{
    auto router = std::make_shared<GoRouter>();
    // initialize calls weak_from_this, so the router must already be owned by a shared_ptr when it
    // runs.
    router->initialize(ref);
    return router;
}

GoRouter::GoRouter() = default;

GoRouter::~GoRouter() = default;

void GoRouter::initialize(Ref &ref)
{
    m_ref = &ref;
    // A weak pointer, so the dispose callback neither keeps the router alive nor touches one that
    // is already destroyed.
    const std::weak_ptr<GoRouter> weak = weak_from_this();
    ref.onDispose([weak] {
        if (const std::shared_ptr<GoRouter> router = weak.lock())
            router->dispose();
    });
    // The holders are followed before the PathRouter exists; a change that arrives before then
    // only flips the flag, since invertRefresh skips a missing router.
    followHolders(ref);
    // Sets the window for the gates alone, before any location is known.
    updateWindowBehavior();
    consoleLog(QStringLiteral("rebuilding gorouter"));

    // /0 is listed before /:patientId, so the main path matches its own route first and does not
    // reach patientRedirect again.
    const QList<PathRouter::Route> routes{
        {QString::fromLatin1(noInternetPath)},
        {QString::fromLatin1(loginPath)},
        {QString::fromLatin1(pendingApprovalPath)},
        {QString::fromLatin1(onboardingPath)},
        {QString::fromLatin1(mainPath)},
        {QString::fromLatin1(startAiPath)},
        {QString::fromLatin1(resolveTaskPath)},
        {QString::fromLatin1(patientPath), patientRedirect},
    };
    // The PathRouter constructor already resolves the initial location, so the redirect and its
    // window updates run here, with m_ref set; the lambda captures this, which is safe because
    // m_router is owned by the router itself.
    m_router = std::make_unique<PathRouter>(
        routes, [this](const RouterState &state) { return redirect(state); }, QString::fromLatin1(initialLocation));
    // Every move is recorded as a navigation breadcrumb from the old URI to the new one before the
    // router re-emits the new state alone.
    connect(m_router.get(), &PathRouter::stateChanged, this,
            [this](const RouterState &previous, const RouterState &current) {
                reporting::addNavigationBreadcrumb(previous.uri, current.uri);
                emit stateChanged(current);
            });
}

void GoRouter::followHolders(Ref &ref)
{
    ref.listen(aISelectedPatientIdProvider,
               [this](const std::optional<QString> *previous, const std::optional<QString> &next) {
                   consoleLog(QStringLiteral("Router detected ai selected patient ID change from: ")
                              + optionalText(previous ? *previous : std::nullopt) + QStringLiteral(" to ")
                              + optionalText(next));
                   // The id is stored before the refresh, so the redirect that reruns pins to it;
                   // a cleared id (none) releases the pin.
                   m_pendingPatientPath = next;
                   invertRefresh();
               });
    ref.listen(authStateProvider, [this](const AsyncValue<std::optional<auth::User>> &next) {
        // An auth state without a value (loading or failed) reads as no user.
        const std::optional<auth::User> user = next.valueOr(std::nullopt);
        consoleLog(QStringLiteral("Router detected auth state change: ") + (user ? user->uid : QStringLiteral("null")));
        updateWindowBehavior();
        invertRefresh();
    });
    ref.listen(onBoardingCompletedProvider, [this](const bool &next) {
        consoleLog(QStringLiteral("Router detected onboarding completion change: ") + flagText(next));
        updateWindowBehavior();
        invertRefresh();
    });
    ref.listen(userStreamProvider, [this](const AsyncValue<UserModel> &next) {
        // A profile that has not loaded is printed as null.
        const UserModel *profile = next.valueOrNull();
        consoleLog(QStringLiteral("Router detected user info change: ")
                   + (profile ? flagText(profile->isApproved()) : QStringLiteral("null")));
        updateWindowBehavior();
        invertRefresh();
    });
    ref.listen(isOfflineProvider, [this](const bool &next) {
        consoleLog(QStringLiteral("Router detected connectivity change: ") + flagText(next));
        updateWindowBehavior();
        invertRefresh();
    });
}

void GoRouter::dispose()
{
    // Only the minimise observer is removed, through the pointer updateWindowBehavior stored,
    // since holders may not be read here any more.
    if (m_observersAttached) {
        if (const std::shared_ptr<WindowManager> window = windowManagerOrNull())
            window->removeListener(m_minimizeObserver);
        m_observersAttached = false;
    }
    // With m_ref cleared, readGates, redirect and updateWindowBehavior all return early from now
    // on.
    m_ref = nullptr;
}

void GoRouter::invertRefresh()
{
    // The flag only records that a change happened; the refresh reruns both redirects on the
    // current URI.
    m_refresh = !m_refresh;
    if (m_router)
        m_router->refresh();
}

void GoRouter::go(const QString &location)
{
    if (m_router)
        m_router->go(location);
}

const RouterState &GoRouter::state() const
{
    // Until m_router is set this returns an empty state, whose empty path currentPatientId and
    // isMainArea treat as no route.
    static const RouterState none;
    return m_router ? m_router->state() : none;
}

GoRouter::Gates GoRouter::readGates() const
{
    Gates gates;
    // Without a ref only offline is false and every other field is false too, so allPass fails.
    if (!m_ref)
        return gates;
    gates.offline = m_ref->read(isOfflineProvider);
    // Signed in means the auth state holds a user; loading or an error does not count.
    gates.signedIn = m_ref->read(authStateProvider).valueOr(std::nullopt).has_value();
    const AsyncValue<UserModel> profile = m_ref->read(userStreamProvider);
    // A profile that is loading or failed reads as unapproved, which leads to /pending-approval.
    gates.approved = profile.hasValue() && profile.value().isApproved();
    gates.onboarded = m_ref->read(onBoardingCompletedProvider);
    return gates;
}

bool GoRouter::isGatePath(const QString &path)
{
    return path == QLatin1String(noInternetPath) || path == QLatin1String(loginPath)
           || path == QLatin1String(pendingApprovalPath) || path == QLatin1String(onboardingPath);
}

std::optional<QString> GoRouter::redirect(const RouterState &state)
{
    if (!m_ref)
        return std::nullopt;
    // matchedLocation is the path alone, without the query, so "/login?x=1" still counts as being
    // on /login.
    const QString &loc = state.matchedLocation;
    const Gates gates = readGates();
    // gate sets the window for the gate screen and redirects there, unless the user is already on
    // it, which ends the chain.
    const auto gate = [&](const char *path) -> std::optional<QString> {
        const QString target = QString::fromLatin1(path);
        updateWindowBehavior(target);
        return loc == target ? std::nullopt : std::optional<QString>(target);
    };
    // leave is true when the current location is a gate screen whose gate has now passed; such a
    // location goes back to /0.
    const auto leave = [&](const char *path) { return loc == QLatin1String(path); };
    const QString main = QString::fromLatin1(mainPath);

    // Each later gate is only checked once all earlier ones pass. Example: signed out on
    // /no-internet when the network returns: leave gives /0, the chain reruns there, the sign-in
    // gate fails and gives /login, and on /login gate returns none, so three states within the
    // limit.
    if (gates.offline)
        return gate(noInternetPath);
    if (leave(noInternetPath))
        return main;
    if (!gates.signedIn)
        return gate(loginPath);
    if (leave(loginPath))
        return main;
    if (!gates.approved)
        return gate(pendingApprovalPath);
    if (leave(pendingApprovalPath))
        return main;
    if (!gates.onboarded)
        return gate(onboardingPath);
    if (leave(onboardingPath))
        return main;

    // The main area, pinned to the AI session's patient while there is one.
    const std::optional<QString> pinned =
        m_pendingPatientPath ? std::optional<QString>(QLatin1Char('/') + *m_pendingPatientPath) : std::nullopt;
    // The window is set for the pinned location when there is one, else for the current one.
    updateWindowBehavior(pinned ? *pinned : loc);
    if (pinned && loc != *pinned)
        return pinned;
    return std::nullopt;
}

void GoRouter::updateWindowBehavior(const std::optional<QString> &targetLocation)
{
    if (!m_ref)
        return;
    const Gates gates = readGates();
    // Without a target the gates alone decide; a gate screen as target keeps the window ordinary
    // even when every gate passes.
    const bool mainArea = gates.allPass() && !(targetLocation && isGatePath(*targetLocation));
    // One instance of each for the life of the process; kept here so that the disposal, which
    // may no longer read holders, removes the same one.
    m_minimizeObserver = m_ref->read(minimizeObserverProvider);
    const std::shared_ptr<MinimizeObserver> &minimize = m_minimizeObserver;
    const std::shared_ptr<SignoutOnCloseObserver> signout = m_ref->read(signoutOnCloseObserverProvider);
    const std::shared_ptr<WindowManager> window = windowManagerOrNull();
    if (!window)
        return;
    if (mainArea) {
        // Listeners are added or removed only when the area changes, guarded by
        // m_observersAttached, so repeated calls never add one twice; the always-on-top request is
        // started on every call.
        if (!m_observersAttached) {
            window->addListener(minimize);
            window->addListener(signout);
            window->setPreventClose(true);
            m_observersAttached = true;
        }
        startWindowRequest([](WindowManager &manager) { return manager.setAlwaysOnTop(true); });
    } else {
        if (m_observersAttached) {
            window->removeListener(minimize);
            window->removeListener(signout);
            window->setPreventClose(false);
            m_observersAttached = false;
        }
        startWindowRequest([](WindowManager &manager) { return manager.setAlwaysOnTop(false); });
        // Leaving the main area also puts the title bar back to its normal style.
        startWindowRequest(
            [](WindowManager &manager) { return manager.setTitleBarStyle(TitleBarStyle::Normal, true); });
    }
}

QString GoRouter::currentPatientId() const
{
    const RouterState &current = state();
    // Only the /:patientId route carries a patient; /0, /startAi, /resolveTask/:taskId and the
    // gate screens give "0".
    if (current.path != QLatin1String(patientPath))
        return QStringLiteral("0");
    const std::optional<QString> id = current.pathParameter(QStringLiteral("patientId"));
    return id && !id->isEmpty() ? *id : QStringLiteral("0");
}

bool GoRouter::gatesPass() const
{
    return readGates().allPass();
}

bool GoRouter::isMainArea() const
{
    const QString &path = state().path;
    // An empty path means no route is current, which is not the main area even when every gate
    // passes.
    return gatesPass() && !path.isEmpty() && !isGatePath(path);
}

} // namespace kelvo
