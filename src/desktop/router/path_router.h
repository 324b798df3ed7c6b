#pragma once

#include "desktop/router/route_pattern.h"
#include "desktop/router/router_state.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace kelvo {

// A path router: it turns a location into the state of the route that matches it, after the
// redirects have had their say.
//
// Every navigation (go) and every refresh runs the global redirect, then the matched route's own
// redirect; a redirect names another location (the chain starts again there) or none (stay).
// A chain longer than the redirect limit is refused: the router stays where it was and prints
// why. A location that no route matches is refused the same way.
//
// Routes are tried in their order; the first whose pattern matches wins. Everything runs on
// the UI thread; stateChanged is emitted synchronously inside go() and refresh(). A navigation
// asked for while one runs (by a redirect or a listener) follows it.
class PathRouter : public QObject
{
    Q_OBJECT

public:
    // Another location, or none to stay on this one.
    using Redirect = std::function<std::optional<QString>(const RouterState &state)>;

    struct Route
    {
        QString pattern;
        Redirect redirect = {};
    };

    static constexpr int defaultRedirectLimit = 5;

    // Navigates to `initialLocation` at once (through the redirects).
    PathRouter(QList<Route> routes, Redirect redirect, const QString &initialLocation,
               int redirectLimit = defaultRedirectLimit, QObject *parent = nullptr);

    void go(const QString &location);
    // Runs the redirects again for the current location.
    void refresh();

    const RouterState &state() const { return m_state; }
    int redirectLimit() const { return m_redirectLimit; }

    // The state for `location` without any redirect; the path is empty when no route matches.
    RouterState match(const QString &location) const;

signals:
    void stateChanged(const kelvo::RouterState &previous, const kelvo::RouterState &current);

private:
    const Route *routeFor(const QString &pattern) const;
    // The state the redirects lead to from `location`, or none when the chain is refused.
    std::optional<RouterState> resolve(const QString &location) const;
    void moveTo(const RouterState &state);

    QList<Route> m_routes;
    QList<RoutePattern> m_patterns;
    Redirect m_redirect;
    int m_redirectLimit;
    RouterState m_state;
    bool m_navigating = false;
    std::optional<QString> m_queued;
};

} // namespace kelvo
