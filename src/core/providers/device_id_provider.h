#pragma once

#include "core/providers/shared_preferences_provider.h"
#include "platform/state/state.h"

#include <QString>

namespace kelvo {

// This machine's id: a random version-4 UUID (lower-case, with hyphens) made at the first read
// on the machine and kept in the preference store under "deviceId"; the stored text afterwards.
// Tasks carry it, and only the machine that recorded a task sends it for processing.
QString readDeviceId(PreferenceStore &store);

inline const auto deviceIdProvider =
    Provider<QString>::keepAlive([](Ref &ref) { return readDeviceId(*ref.watch(sharedPreferencesProvider)); });

} // namespace kelvo
