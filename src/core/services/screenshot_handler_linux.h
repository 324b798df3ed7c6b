#pragma once

#include "core/services/screenshot_handler.h"

namespace kelvo {

// The desktop's screen capture on Linux (X11): the primary screen as PNG. The desktop layer
// supplies it at start: screenshotHandlerProvider.overrideWithValue(linuxScreenshotHandler()).
ScreenshotHandler linuxScreenshotHandler();

} // namespace kelvo
