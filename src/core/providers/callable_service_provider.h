#pragma once

#include "core/services/firebase_callable_service.h"
#include "platform/state/state.h"

#include <memory>

namespace kelvo {

// The callable service through which the storage repository and the AI pipeline call the
// cloud functions; tests supply a fake with overrideWithValue.
inline const auto callableServiceProvider = Provider<std::shared_ptr<FirebaseCallableService>>::keepAlive(
    [](Ref &) { return std::make_shared<FirebaseCallableService>(); });

} // namespace kelvo
