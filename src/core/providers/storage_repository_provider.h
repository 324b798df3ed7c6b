#pragma once

#include "core/providers/auth_providers.h"
#include "core/providers/callable_service_provider.h"
#include "core/providers/firestore_provider.h"
#include "core/repositories/firebase_storage_repository.h"
#include "platform/state/state.h"

#include <memory>

namespace kelvo {

// The storage repository over the Firestore instance, the authentication repository and the
// callable service, made at its first read and again at every change of physician: its patient
// cache holds one physician's patients, never served to the next.
//   co_await scope.read(storageRepositoryProvider)->updateUser(uid, {{"debugMode", true}});
inline const auto storageRepositoryProvider = Provider<std::shared_ptr<FirebaseStorageRepository>>::keepAlive([](Ref &ref) {
    ref.watch(currentUidProvider);
    return std::make_shared<FirebaseStorageRepository>(ref.watch(firestoreProvider), signedInUidOf(ref.watch(authRepositoryProvider)),
                                                       ref.watch(callableServiceProvider));
});

} // namespace kelvo
