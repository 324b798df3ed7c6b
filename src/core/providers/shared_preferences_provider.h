#pragma once

#include "core/providers/unimplemented_error.h"
#include "platform/state/state.h"
#include "platform/system/preference_store.h"

namespace kelvo {

// The local preference store, opened once at start and supplied to the root scope:
//   Scope root({sharedPreferencesProvider.overrideWithValue(&store)});
// Reading it without that fails with UnimplementedError. The store outlives the scope.
inline const auto sharedPreferencesProvider = Provider<PreferenceStore *>::keepAlive([](Ref &) -> PreferenceStore * {
    throw UnimplementedError(QStringLiteral(
        "sharedPreferencesProvider has no value: supply the local preference store in the root state scope "
        "(sharedPreferencesProvider.overrideWithValue(store))"));
});

} // namespace kelvo
