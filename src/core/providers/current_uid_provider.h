#pragma once

#include "core/providers/auth_providers.h"
#include "platform/state/state.h"

#include <QString>

#include <optional>

namespace kelvo {

// The signed-in physician's uid: none while signed out and before the first auth state. It
// changes only when the physician does (another uid, or none), not with every auth event.
inline const auto currentUidProvider = Provider<std::optional<QString>>::autoDispose([](Ref &ref) -> std::optional<QString> {
    const AsyncValue<std::optional<auth::User>> state = ref.watch(authStateProvider);
    const std::optional<auth::User> *user = state.valueOrNull();
    if (!user || !user->has_value())
        return std::nullopt;
    return (*user)->uid;
});

// Call first in the build of every holder whose value is the signed-in physician's data (the
// patient list, a patient, the profile, the tasks, and what is derived from them): it watches
// currentUidProvider and declares the uid the owner of the value (ref.ownedBy), so the holder is
// built again at every change of physician and never hands out the previous physician's data
// while the next one's loads. The uid, or none while signed out.
//
//   inline const auto patientTasksProvider = Family<StreamProvider<QList<AITask>>, QString>::autoDispose(
//       [](Ref &ref, const QString &patientId) -> Stream<QList<AITask>> {
//           const std::optional<QString> uid = watchPhysician(ref);
//           if (!uid)
//               return Stream<QList<AITask>>();   // nothing while signed out
//           return ref.read(storageRepositoryProvider)->watchPatientTasks(patientId, *uid);
//       });
std::optional<QString> watchPhysician(Ref &ref);

} // namespace kelvo
