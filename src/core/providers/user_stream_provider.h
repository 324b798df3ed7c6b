#pragma once

#include "core/models/user_model.h"
#include "core/providers/auth_state_provider.h"
#include "core/repositories/storage_repository_provider.h"

namespace kelvo {

// The signed-in physician's live profile; the single value UserModel::empty() while nobody is
// signed in (or before the sign-in state is known).
inline const auto userStreamProvider = StreamProvider<UserModel>::autoDispose([](Ref &ref) -> Stream<UserModel> {
    const auto repository = ref.watch(storageRepositoryProvider);
    const std::optional<auth::User> user = ref.watch(authStateProvider).valueOr(std::nullopt);
    if (!user)
        return Stream<UserModel>::value(UserModel::empty());
    return repository->listenToUser(user->uid);
});

} // namespace kelvo
