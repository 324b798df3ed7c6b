#pragma once

#include "core/models/user_model.h"
#include "platform/async/stream.h"
#include "platform/state/state.h"

namespace kelvo {

// The signed-in physician's live profile: while a physician is signed in, the storage
// repository's listenToUser for that uid; otherwise (signed out, or no auth state yet) the
// single value UserModel::empty(). Built again at every change of physician, never keeping the
// previous physician's profile; disposed when no longer observed.
Stream<UserModel> userStream(Ref &ref);

inline const auto userStreamProvider = StreamProvider<UserModel>::autoDispose(userStream);

} // namespace kelvo
