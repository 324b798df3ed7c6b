#pragma once

#include "core/models/patient.h"
#include "platform/state/state.h"

#include <QString>

namespace kelvo {

// The id of the patient that the current route shows; "0" means none. The router gives each
// patient page a nested scope that overrides it with the route's id, so everything below that
// page reads the page's patient:
//   Scope page(root, {selectedPatientIdProvider.overrideWithValue(id), holderThatWatchesIt.scoped()});
// A holder that watches it, directly or through others, must be listed with .scoped() there:
// reached through the page otherwise, it fails with ScopedDependencyError rather than showing
// patient "0".
inline const auto selectedPatientIdProvider =
    Provider<QString>::autoDispose([](Ref &) { return QStringLiteral("0"); });

Stream<Patient> patientStream(Ref &ref, const QString &id);

// One live patient record per id. The id "0" gives Patient::empty() at once without touching
// the cloud; any other id the repository's live record (Patient::empty() while it is missing),
// for the signed-in physician: listened to anew when the physician changes, and loading (no
// listen) while nobody is signed in.
inline const auto patientProvider = Family<StreamProvider<Patient>, QString>::autoDispose(patientStream);

} // namespace kelvo
