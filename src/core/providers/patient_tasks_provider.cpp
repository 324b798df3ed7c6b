/*
 * Returns one patient's live task stream for the signed-in physician, or an empty stream while
 * signed out; the repository is read rather than watched.
 */
#include "core/providers/patient_tasks_provider.h"

#include "core/providers/current_uid_provider.h"
#include "core/providers/storage_repository_provider.h"

namespace kelvo {

Stream<QList<AITask>> patientTasks(Ref &ref, const QString &patientId)
{
    const std::optional<QString> uid = watchPhysician(ref);
    if (!uid)
        return Stream<QList<AITask>>();
    return ref.read(storageRepositoryProvider)->watchPatientTasks(patientId, *uid);
}

} // namespace kelvo
