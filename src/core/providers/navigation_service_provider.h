#pragma once

#include "core/services/navigation_service.h"
#include "platform/state/state.h"

#include <memory>

namespace kelvo {

// The router's navigation service, supplied at start:
//   navigationServiceProvider.overrideWithValue(router)   // a std::shared_ptr
// Without one it is empty, and callers (who read it at the moment of use) leave the route
// unchanged.
inline const auto navigationServiceProvider = Provider<std::shared_ptr<NavigationService>>::keepAlive(
    [](Ref &) -> std::shared_ptr<NavigationService> { return nullptr; });

} // namespace kelvo
