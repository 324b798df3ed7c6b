#pragma once

#include "core/providers/unimplemented_error.h"
#include "platform/state/state.h"
#include "platform/system/preference_store.h"

#include <memory>

namespace kelvo {

// The local preference store, opened once at start and supplied to the root scope:
//   Scope root({sharedPreferencesProvider.overrideWithValue(store)});   // a std::shared_ptr
// Reading it without that fails with UnimplementedError.
inline const auto sharedPreferencesProvider = Provider<std::shared_ptr<PreferenceStore>>::keepAlive([](Ref &) -> std::shared_ptr<PreferenceStore> {
    throw UnimplementedError(QStringLiteral(
        "sharedPreferencesProvider has no value: supply the local preference store in the root state scope "
        "(sharedPreferencesProvider.overrideWithValue(store))"));
});

} // namespace kelvo
