#pragma once

#include "core/services/navigation_service.h"
#include "platform/state/scope.h"

#include <QPointer>

namespace kelvo {

// The shared core's way to the router (supplied in the root scope at start):
//   Scope root({navigationServiceProvider.overrideWithValue(&service), ...});
// It reads goRouterProvider of its scope at each call; once the scope has ended it does nothing.
class DesktopNavigationService final : public NavigationService
{
public:
    explicit DesktopNavigationService(Scope &scope);

    // Navigates the router to `path` (through its redirects).
    void go(const QString &path) override;
    // The pattern of the current route ("/startAi", "/:patientId", ...), not the location;
    // none when no route is current.
    std::optional<QString> currentPath() const override;

private:
    QPointer<Scope> m_scope;
};

} // namespace kelvo
