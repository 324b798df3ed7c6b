#pragma once

#include "core/providers/auth_providers.h"
#include "core/providers/callable_service_provider.h"
#include "core/providers/firestore_provider.h"
#include "core/repositories/firebase_storage_repository.h"
#include "platform/state/state.h"

#include <memory>

namespace kelvo {

// The repository of the process, made at its first read over the Firestore instance, the
// authentication repository and the callable service; it and its patient cache live as long as
// the root scope.
//   co_await scope.read(storageRepositoryProvider)->updateUser(uid, {{"debugMode", true}});
inline const auto storageRepositoryProvider = Provider<std::shared_ptr<FirebaseStorageRepository>>::keepAlive([](Ref &ref) {
    return std::make_shared<FirebaseStorageRepository>(ref.watch(firestoreProvider), signedInUidOf(ref.watch(authRepositoryProvider)),
                                                       ref.watch(callableServiceProvider));
});

} // namespace kelvo
