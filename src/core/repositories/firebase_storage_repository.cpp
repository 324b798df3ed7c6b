/*
 * Wires the repository's parts to one shared patient cache, so patient reads, writes and
 * cloud-function calls all see the same cached patients.
 */
#include "core/repositories/firebase_storage_repository.h"

namespace kelvo {

FirebaseStorageRepository::FirebaseStorageRepository(firestore::Firestore db, UidSource signedInUid,
                                                     std::shared_ptr<FirebaseCallableService> functions)
    : m_signedInUid(signedInUid)
    , m_cache(std::make_shared<PatientCache>())
    , m_users(db)
    , m_patients(db, m_cache, signedInUid)
    , m_calls(std::move(functions), m_cache)
    , m_tasks(db, signedInUid)
{
}

Stream<QList<Patient>> FirebaseStorageRepository::allPatients() const
{
    // An unset UidSource counts as nobody signed in; the uid is read once, when the stream is
    // made.
    const std::optional<QString> uid = m_signedInUid ? m_signedInUid() : std::nullopt;
    if (!uid)
        return Stream<QList<Patient>>();
    return allPatients(*uid);
}

} // namespace kelvo
