#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// How the shared core changes the current route; the desktop application's router implements
// it. Route paths: "/startAi", "/0" (no patient), "/" followed by a patient id.
class NavigationService
{
public:
    virtual ~NavigationService() = default;

    // Makes the route at `path` the current one.
    virtual void go(const QString &path) = 0;
    // The path of the current route, or none.
    virtual std::optional<QString> currentPath() const = 0;
};

} // namespace kelvo
