#pragma once

#include "core/repositories/firebase_storage_repository.h"
#include "platform/state/state.h"

#include <memory>

namespace kelvo {

// The repository of the process, made at its first read; it and its patient cache live as long
// as the root scope.
//   co_await scope.read(storageRepositoryProvider)->updateUser(uid, {{"debugMode", true}});
inline const auto storageRepositoryProvider = Provider<std::shared_ptr<FirebaseStorageRepository>>::keepAlive(
    [](Ref &ref) { return std::make_shared<FirebaseStorageRepository>(ref); });

} // namespace kelvo
