#pragma once

#include "core/providers/storage_repository_provider.h"
#include "platform/firebase/firestore/value.h"
#include "platform/state/state.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

namespace kelvo {

// Merges a map (and a server updatedAt) into the profile document of a uid; fails when the
// write fails.
using ProfileWriter = std::function<QCoro::Task<>(QString uid, firestore::Map data)>;

// The profile writes of the per-user holders go through here: the storage repository's
// updateUser. Tests supply a fake with overrideWithValue.
inline const auto profileWriterProvider = Provider<ProfileWriter>::keepAlive([](Ref &ref) -> ProfileWriter {
    std::shared_ptr<FirebaseStorageRepository> repository = ref.watch(storageRepositoryProvider);
    return [repository](QString uid, firestore::Map data) {
        return repository->updateUser(std::move(uid), std::move(data));
    };
});

// A uid that names a signed-in physician's document: not empty and not the empty user's "null".
bool isUsableUid(const QString &uid);

// A profile setter called without a signed-in physician: nothing was written.
class ProfileWriteRefused : public std::runtime_error
{
public:
    ProfileWriteRefused();
};

} // namespace kelvo
