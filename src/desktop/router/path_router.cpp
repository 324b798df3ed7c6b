/*
 * Resolves locations against an ordered list of routes: match parses a location and takes the
 * first pattern that matches, resolve follows the global redirect and then the route's own
 * redirect until one says stay, and go moves to the result and emits stateChanged. Navigations
 * asked for during a go are queued, so only the latest runs, once the current one has finished.
 * refresh is simply a go to the current URI.
 */
#include "desktop/router/path_router.h"

#include "platform/log/console_log.h"

namespace kelvo {

PathRouter::PathRouter(QList<Route> routes, Redirect redirect, const QString &initialLocation, int redirectLimit,
                       QObject *parent)
    : QObject(parent)
    , m_routes(std::move(routes))
    , m_redirect(std::move(redirect))
    , m_redirectLimit(redirectLimit)
{
    for (const Route &route : std::as_const(m_routes))
        m_patterns.append(RoutePattern(route.pattern));
    // Without a way through the redirects the router still has to stand somewhere: on the
    // initial location as it is.
    m_state = match(initialLocation);
    if (const std::optional<RouterState> resolved = resolve(initialLocation))
        m_state = *resolved;
}

RouterState PathRouter::match(const QString &location) const
{
    const ParsedLocation parsed = parseLocation(location);
    RouterState state;
    state.uri = location;
    state.matchedLocation = parsed.path;
    state.queryParameters = parsed.query;
    for (const RoutePattern &pattern : m_patterns) {
        // Routes are tried in order and the first match wins, so an earlier route shadows a later
        // one with an overlapping pattern.
        if (std::optional<QHash<QString, QString>> parameters = pattern.match(parsed.path)) {
            state.path = pattern.pattern();
            state.pathParameters = std::move(*parameters);
            break;
        }
    }
    return state;
}

const PathRouter::Route *PathRouter::routeFor(const QString &pattern) const
{
    for (const Route &route : m_routes) {
        if (route.pattern == pattern)
            return &route;
    }
    return nullptr;
}

std::optional<RouterState> PathRouter::resolve(const QString &location) const
{
    QString next = location;
    for (int redirects = 0;; ++redirects) {
        const RouterState state = match(next);
        // The route's own redirect is asked only when the global redirect has nothing to say.
        std::optional<QString> target = m_redirect ? m_redirect(state) : std::nullopt;
        if (!target) {
            const Route *route = routeFor(state.path);
            if (route && route->redirect)
                target = route->redirect(state);
        }
        // A redirect to the exact URI being resolved counts as staying, which ends the chain.
        if (!target || *target == state.uri) {
            // A chain that ends on a location no route matches is refused; m_state in the log line
            // is still the state being left.
            if (state.path.isEmpty()) {
                consoleLog(QStringLiteral("Router found no route for ") + state.uri + QStringLiteral(", staying on ")
                           + m_state.uri);
                return std::nullopt;
            }
            return state;
        }
        // Example: with the default limit of 5, a chain of five redirects that ends on a stable
        // location is accepted, while a sixth redirect is refused.
        if (redirects + 1 > m_redirectLimit) {
            consoleLog(QStringLiteral("Router redirect limit of ") + QString::number(m_redirectLimit)
                       + QStringLiteral(" reached going to ") + location + QStringLiteral(", staying on ")
                       + m_state.uri);
            return std::nullopt;
        }
        next = *target;
    }
}

void PathRouter::go(const QString &location)
{
    // A redirect or a listener of stateChanged that navigates while a navigation runs: the latest
    // such request runs once the current navigation has reached every listener, so that they all
    // hear the states in order.
    if (m_navigating) {
        m_queued = location;
        return;
    }
    m_navigating = true;
    const std::optional<RouterState> resolved = resolve(location);
    // A refused chain changes nothing and emits nothing.
    if (resolved)
        moveTo(*resolved);
    m_navigating = false;
    if (m_queued) {
        // The queue is cleared before the recursive go, so the queued navigation can itself queue
        // another.
        const QString queued = *std::exchange(m_queued, std::nullopt);
        go(queued);
    }
}

void PathRouter::refresh()
{
    // Reruns the redirects on the same URI; moveTo emits only if the resolved state differs from
    // the current one.
    go(m_state.uri);
}

void PathRouter::moveTo(const RouterState &state)
{
    // An equal state emits nothing, so a refresh that changes nothing stays silent.
    if (state == m_state)
        return;
    const RouterState previous = std::exchange(m_state, state);
    emit stateChanged(previous, m_state);
}

} // namespace kelvo
