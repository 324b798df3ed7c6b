#pragma once

#include "core/providers/unimplemented_error.h"
#include "core/services/screenshot_handler.h"
#include "platform/state/state.h"

namespace kelvo {

// The screen capture, supplied by the desktop layer in the root scope:
//   Scope root({screenshotHandlerProvider.overrideWithValue(platformScreenshotHandler())});
// Supplying an empty handler means there is no capture (screenshots are then none). Reading it
// without a supplied value fails with UnimplementedError.
inline const auto screenshotHandlerProvider = Provider<ScreenshotHandler>::keepAlive([](Ref &) -> ScreenshotHandler {
    throw UnimplementedError(QStringLiteral(
        "screenshotHandlerProvider has no value: supply the screen capture in the root state scope "
        "(screenshotHandlerProvider.overrideWithValue(handler))"));
});

} // namespace kelvo
