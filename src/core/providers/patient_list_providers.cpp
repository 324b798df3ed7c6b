/*
 * Turns the signed-in physician's patient stream into the navigation column's day groups and the
 * compact panel's list. patientList watches the uid and the storage repository and gives an empty
 * stream while signed out. groupPatientsByDay filters by the completed flag and a case-insensitive
 * name match, then buckets patients by local day. compactPatientList filters by the completed flag
 * alone.
 */
#include "core/providers/patient_list_providers.h"

#include "core/providers/current_uid_provider.h"
#include "core/providers/storage_repository_provider.h"

#include <QDateTime>
#include <QTime>

namespace kelvo {

Stream<QList<Patient>> patientList(Ref &ref)
{
    const std::optional<QString> uid = watchPhysician(ref);
    const std::shared_ptr<FirebaseStorageRepository> repository = ref.watch(storageRepositoryProvider);
    if (!uid)
        return Stream<QList<Patient>>(); // nobody signed in: nothing is delivered, no query made
    return repository->allPatients(*uid);
}

LocalDateTime localDayOf(const LocalDateTime &instant)
{
    const QDate date = instant.toQDateTime().toLocalTime().date();
    // A day whose midnight is skipped by a clock change starts at the first valid moment.
    return LocalDateTime::fromQDateTime(date.startOfDay());
}

PatientsByDay groupPatientsByDay(const QList<Patient> &patients, const QString &query, bool showCompleted)
{
    const QString needle = query.toLower();
    PatientsByDay days;
    // now() is read at most once per call, and only if some patient lacks updatedAt, so all such
    // patients share one day.
    std::optional<LocalDateTime> today;
    for (const Patient &patient : patients) {
        // An empty query matches every name, since every string contains the empty string.
        if (patient.completed() != showCompleted || !patient.name().toLower().contains(needle))
            continue;
        LocalDateTime day;
        if (patient.updatedAt()) {
            day = localDayOf(*patient.updatedAt());
        } else {
            if (!today)
                today = localDayOf(LocalDateTime::now());
            day = *today;
        }
        // A linear search keeps days in the order they were first met; with n patients and d days
        // this costs O(n·d).
        auto found = std::find_if(days.begin(), days.end(), [&](const PatientDay &entry) { return entry.day == day; });
        if (found == days.end())
            days.append(PatientDay{day, {patient}});
        else
            found->patients.append(patient);
    }
    return days;
}

QList<Patient> compactPatientList(const QList<Patient> &patients, bool showCompleted)
{
    if (showCompleted)
        return patients;
    QList<Patient> open;
    for (const Patient &patient : patients) {
        if (!patient.completed())
            open.append(patient);
    }
    return open;
}

} // namespace kelvo
