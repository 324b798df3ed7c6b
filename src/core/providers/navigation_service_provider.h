#pragma once

#include "core/services/navigation_service.h"
#include "platform/state/state.h"

namespace kelvo {

// The router's navigation service, supplied at start:
//   navigationServiceProvider.overrideWithValue(&router)
// Without one it is nullptr, and callers (who read it at the moment of use) leave the route
// unchanged. The service outlives the scope.
inline const auto navigationServiceProvider =
    Provider<NavigationService *>::keepAlive([](Ref &) -> NavigationService * { return nullptr; });

} // namespace kelvo
