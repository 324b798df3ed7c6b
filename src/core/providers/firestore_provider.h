#pragma once

#include "core/providers/current_uid_provider.h"
#include "core/repositories/default_firestore.h"
#include "platform/state/state.h"

namespace kelvo {

// The default Cloud Firestore instance (defaultFirestore()), one per signed-in physician: a
// change of physician opens a new connection, and the previous one (with its Listen stream,
// which carries the previous physician's token) closes once nothing uses it. The storage
// repository keeps it observed, so that every operation and live stream of a physician shares
// one connection. Tests supply an emulator's with overrideWithValue.
inline const auto firestoreProvider = Provider<firestore::Firestore>::autoDispose([](Ref &ref) {
    ref.watch(currentUidProvider);
    return defaultFirestore();
});

} // namespace kelvo
