/*
 * Builds one patient's live stream per id, testing the "0" id before the physician, so that "0"
 * never waits for a sign-in.
 */
#include "core/providers/selected_patient_providers.h"

#include "core/providers/current_uid_provider.h"
#include "core/providers/storage_repository_provider.h"

namespace kelvo {

Stream<Patient> patientStream(Ref &ref, const QString &id)
{
    if (id == QLatin1String("0"))
        return Stream<Patient>::value(Patient::empty());
    // A default-constructed stream delivers nothing, so the holder stays loading while nobody is
    // signed in.
    if (!watchPhysician(ref))
        return Stream<Patient>();
    return ref.read(storageRepositoryProvider)->getPatientDataStream(id);
}

} // namespace kelvo
