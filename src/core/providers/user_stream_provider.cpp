/*
 * Builds the signed-in physician's profile stream from the watched uid and the watched storage
 * repository.
 */
#include "core/providers/user_stream_provider.h"

#include "core/providers/current_uid_provider.h"
#include "core/providers/storage_repository_provider.h"

namespace kelvo {

Stream<UserModel> userStream(Ref &ref)
{
    const std::optional<QString> uid = watchPhysician(ref);
    // Watched even when signed out, so the holder is rebuilt whenever the repository is replaced.
    const std::shared_ptr<FirebaseStorageRepository> repository = ref.watch(storageRepositoryProvider);
    if (uid)
        return repository->listenToUser(*uid);
    return Stream<UserModel>::value(UserModel::empty());
}

} // namespace kelvo
