#pragma once

#include "platform/screen/screen_capture.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

// The screen capture that start-up supplies: the screen's image bytes, or none when no capture
// was possible. An empty function means there is no capture.
using ScreenshotHandler = std::function<QCoro::Task<std::optional<QByteArray>>()>;

// A handler that captures with `capture` (PNG of the whole screen).
ScreenshotHandler screenshotHandlerFor(std::shared_ptr<ScreenCapture> capture);

// A handler over the platform's screen capture (createScreenCapture()). The desktop layer
// supplies it at start: screenshotHandlerProvider.overrideWithValue(platformScreenshotHandler()).
ScreenshotHandler platformScreenshotHandler();

} // namespace kelvo
