#include "core/providers/user_stream_provider.h"

#include "core/providers/auth_providers.h"
#include "core/providers/storage_repository_provider.h"

namespace kelvo {

Stream<UserModel> userStream(Ref &ref)
{
    const std::shared_ptr<FirebaseStorageRepository> repository = ref.watch(storageRepositoryProvider);
    const AsyncValue<std::optional<auth::User>> authState = ref.watch(authStateProvider);
    const std::optional<auth::User> *user = authState.valueOrNull();
    if (user && user->has_value())
        return repository->listenToUser((*user)->uid);
    return Stream<UserModel>::value(UserModel::empty());
}

} // namespace kelvo
