#pragma once

#include "core/services/scaffold_messenger_key.h"
#include "core/services/snackbar_messenger.h"
#include "platform/state/state.h"

#include <memory>

namespace kelvo {

// Where the application shell installs its snackbar host; the shell watches this holder and
// installs itself (key->install(this, this)).
inline const auto scaffoldMessengerKeyProvider = Provider<std::shared_ptr<ScaffoldMessengerKey>>::autoDispose(
    [](Ref &) { return std::make_shared<ScaffoldMessengerKey>(); });

// The snackbar messenger; it watches the key, which therefore lives as long as the messenger.
//   ref.read(snackbarMessageProvider)->setMessage(QStringLiteral("Failed to delete patient"));
inline const auto snackbarMessageProvider = Provider<std::shared_ptr<SnackbarMessenger>>::keepAlive(
    [](Ref &ref) { return std::make_shared<SnackbarMessenger>(ref.watch(scaffoldMessengerKeyProvider)); });

} // namespace kelvo
