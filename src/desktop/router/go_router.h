#pragma once

#include "desktop/router/path_router.h"
#include "desktop/router/router_state.h"
#include "platform/state/state.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

class MinimizeObserver;

// The application's router: which screen the one window shows, and how the window behaves.
//
// A global redirect runs the gates in a fixed order on every navigation and on every refresh:
// connectivity (/no-internet), sign-in (/login), approval of the physician's profile
// (/pending-approval), onboarding (/onboarding). Past all of them lies the main area (/0,
// /startAi, /resolveTask/:taskId, /:patientId), where navigation is pinned to the patient of
// the running AI session (pendingPatientPath) while there is one. The router follows five
// state holders (the AI session's patient, the auth state, onboarding, the profile,
// connectivity): each change prints a line and runs the redirect again.
//
// In the main area the window stays above other applications and the two window observers
// are attached (minimise and blur make the compact panel, close signs out and ends the
// process); on a gate screen the window is an ordinary window (updateWindowBehavior).
//
// Made by goRouterProvider, read through it by whoever navigates:
//   scope.read(goRouterProvider)->go(QStringLiteral("/0"));
class GoRouter final : public QObject, public std::enable_shared_from_this<GoRouter>
{
    Q_OBJECT

public:
    static constexpr auto initialLocation = "/0";
    static constexpr auto noInternetPath = "/no-internet";
    static constexpr auto loginPath = "/login";
    static constexpr auto pendingApprovalPath = "/pending-approval";
    static constexpr auto onboardingPath = "/onboarding";
    static constexpr auto mainPath = "/0";
    static constexpr auto startAiPath = "/startAi";
    static constexpr auto resolveTaskPath = "/resolveTask/:taskId";
    static constexpr auto patientPath = "/:patientId";

    GoRouter();
    ~GoRouter() override;

    // Follows the holders, applies the window behaviour and creates the router at the initial
    // location; the holder's `ref` is read from then on, until dispose().
    void initialize(Ref &ref);
    // The holder goes away: a still attached minimise observer is removed from the window
    // manager (the close observer and prevent-close stay), and nothing is read any more.
    void dispose();

    // Navigates (through the redirects) to a location, e.g. "/resolveTask/t1?fromMini=true".
    void go(const QString &location);
    const RouterState &state() const;
    PathRouter &router() { return *m_router; }

    // The patient of the current route: the `patientId` parameter of /:patientId, "0" on every
    // other route (and "0" means no patient).
    QString currentPatientId() const;
    // Whether every gate passes now (online, signed in, approved, onboarded).
    bool gatesPass() const;
    // Whether the main area is shown: every gate passes and the route is not a gate screen.
    bool isMainArea() const;

    // The last patient the AI session selected (none when it was cleared).
    std::optional<QString> pendingPatientPath() const { return m_pendingPatientPath; }
    // The refresh signal's flag: every followed change inverts it.
    bool refreshFlag() const { return m_refresh; }
    // Whether the two window observers are attached and closing is intercepted.
    bool observersAttached() const { return m_observersAttached; }

    // Applies the window behaviour for a location (none: the gates alone decide). The window
    // requests are started without waiting; a failure is printed.
    void updateWindowBehavior(const std::optional<QString> &targetLocation = std::nullopt);

    // Whether a location's path is one of the four gate screens.
    static bool isGatePath(const QString &path);

signals:
    void stateChanged(const kelvo::RouterState &state);

private:
    struct Gates
    {
        bool offline = false;
        bool signedIn = false;
        bool approved = false;
        bool onboarded = false;
        bool allPass() const { return !offline && signedIn && approved && onboarded; }
    };

    Gates readGates() const;
    std::optional<QString> redirect(const RouterState &state);
    void invertRefresh();
    void followHolders(Ref &ref);

    Ref *m_ref = nullptr;
    bool m_refresh = false;
    std::optional<QString> m_pendingPatientPath;
    bool m_observersAttached = false;
    std::unique_ptr<PathRouter> m_router;
    std::shared_ptr<MinimizeObserver> m_minimizeObserver;
};

// Builds the router for `ref`'s scope (the routine the holder runs).
std::shared_ptr<GoRouter> goRouter(Ref &ref);

// The router; disposed when no longer observed. The router view watches it for the life of the
// application, so it is built once; everyone else reads it.
extern const Provider<std::shared_ptr<GoRouter>> goRouterProvider;

} // namespace kelvo
