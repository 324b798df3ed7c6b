#pragma once

#include "platform/async/async_error.h"
#include "platform/net/connectivity.h"

#include <functional>
#include <optional>

namespace kelvo {

// The two error hooks of the start-up. Both are for the truly unexpected: an action that a screen
// or a key starts catches its own failure and never reaches them.
//
// - The UI-framework hook takes an exception that escapes an event handler or a paint
//   (KelvoApplication::notify): it prints the error, reports it (unhandled) and restarts.
// - The asynchronous hook takes what escapes a detached task (runDetached): it prints
//   "Error: " with the error, reports it as handled and restarts when the machine is online.
//
// A restart deletes the recording folder at the next start, so neither hook restarts while a
// recording runs or a recording of this machine still waits for its upload (restartBlocker).
struct ErrorHookServices
{
    // Reads connectivity now (the asynchronous hook restarts only when online).
    std::function<Connectivity()> checkConnectivity;
    // Restarts after an error (bounded by the restarter); false when it did not.
    std::function<bool()> restart;
};

// Why a restart must not happen now ("a recording is running"), or nothing.
using RestartBlocker = std::function<std::optional<QString>()>;

// Installs both hooks for the life of the process.
void installErrorHooks(ErrorHookServices services);

// What the application sets once its state exists (empty: nothing blocks a restart).
void setRestartBlocker(RestartBlocker blocker);

// The hooks themselves, for the host's application object and for tests.
void handleUiFrameworkError(const AsyncError &error);
void handleAsyncError(const AsyncError &error);

// The hook services of this platform: the connectivity monitor and the registered restarter.
ErrorHookServices platformErrorHookServices();

} // namespace kelvo
