#pragma once

#include "core/models/patient.h"
#include "core/providers/storage_repository_provider.h"
#include "platform/state/state.h"

#include <QString>

namespace kelvo {

// The id of the patient that the current route shows; "0" means none. The router gives each
// patient page a nested scope that overrides it with the route's id, so everything below that
// page reads the page's patient:
//   Scope page(root, {selectedPatientIdProvider.overrideWithValue(id)});
inline const auto selectedPatientIdProvider =
    Provider<QString>::autoDispose([](Ref &) { return QStringLiteral("0"); });

// One live patient record per id. The id "0" gives Patient::empty() at once without touching
// the cloud; any other id the repository's live record (Patient::empty() while it is missing).
inline const auto patientProvider =
    Family<StreamProvider<Patient>, QString>::autoDispose([](Ref &ref, const QString &id) -> Stream<Patient> {
        if (id == QLatin1String("0"))
            return Stream<Patient>::value(Patient::empty());
        return ref.read(storageRepositoryProvider)->getPatientDataStream(id);
    });

} // namespace kelvo
