/*
 * Passes navigation requests to the router of the held scope, reading goRouterProvider at every
 * call, and does nothing once that scope has been destroyed.
 */
#include "desktop/router/desktop_navigation_service.h"

#include "desktop/router/go_router.h"

namespace kelvo {

DesktopNavigationService::DesktopNavigationService(Scope &scope)
    : m_scope(&scope)
{
}

void DesktopNavigationService::go(const QString &path)
{
    if (m_scope)
        m_scope->read(goRouterProvider)->go(path);
}

std::optional<QString> DesktopNavigationService::currentPath() const
{
    if (!m_scope)
        return std::nullopt;
    const QString path = m_scope->read(goRouterProvider)->state().path;
    // An empty pattern (no router yet, or no route matched) reads as no current route.
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace kelvo
