#pragma once

#include "core/repositories/auth_repository.h"
#include "core/repositories/firebase_auth_repository.h"
#include "core/repositories/uid_source.h"
#include "platform/async/stream.h"
#include "platform/state/state.h"

#include <memory>
#include <optional>

namespace kelvo {

// The authentication repository of the process (a FirebaseAuthRepository), made at its first
// read and kept for the life of the root scope. Tests replace it with overrideWithValue.
inline const auto authRepositoryProvider = Provider<std::shared_ptr<AuthRepository>>::keepAlive(
    [](Ref &) -> std::shared_ptr<AuthRepository> { return authRepository(); });

// Who is signed in to `repository`, asked at each call (for the repositories' operations).
UidSource signedInUidOf(std::shared_ptr<AuthRepository> repository);

// The repository's auth-state changes as a stream: the signed-in user (or none) at once, then
// one value at every sign-in and sign-out. Disposed when no longer observed.
Stream<std::optional<auth::User>> authStateChanges(std::shared_ptr<AuthRepository> repository);

inline const auto authStateProvider = StreamProvider<std::optional<auth::User>>::autoDispose(
    [](Ref &ref) { return authStateChanges(ref.watch(authRepositoryProvider)); });

} // namespace kelvo
