#pragma once

#include "core/repositories/auth_repository.h"
#include "core/repositories/firebase_auth_repository.h"
#include "platform/state/state.h"

#include <memory>

namespace kelvo {

// The authentication repository of the process (a FirebaseAuthRepository), made at its first
// read and kept for the life of the root scope. Tests replace it with overrideWithValue.
inline const auto authRepositoryProvider = Provider<std::shared_ptr<AuthRepository>>::keepAlive(
    [](Ref &) -> std::shared_ptr<AuthRepository> { return authRepository(); });

} // namespace kelvo
