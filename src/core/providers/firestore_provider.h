#pragma once

#include "core/repositories/default_firestore.h"
#include "platform/state/state.h"

namespace kelvo {

// The default Cloud Firestore instance (defaultFirestore()). The storage repository keeps it
// observed, so that every operation and live stream shares one connection. Tests supply an
// emulator's with overrideWithValue.
inline const auto firestoreProvider =
    Provider<firestore::Firestore>::autoDispose([](Ref &) { return defaultFirestore(); });

} // namespace kelvo
