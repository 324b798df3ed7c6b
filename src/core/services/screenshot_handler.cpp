/*
 * Wraps a shared ScreenCapture in a ScreenshotHandler that awaits captureScreen on every call. A
 * null capture gives an empty handler, meaning no capture is available.
 */
#include "core/services/screenshot_handler.h"

namespace kelvo {

namespace {

QCoro::Task<std::optional<QByteArray>> captureWith(std::shared_ptr<ScreenCapture> capture)
{
    co_return co_await capture->captureScreen();
}

} // namespace

ScreenshotHandler screenshotHandlerFor(std::shared_ptr<ScreenCapture> capture)
{
    if (!capture)
        return {};
    // The lambda holds a shared_ptr, so the capture lives as long as any copy of the handler does.
    return [capture = std::move(capture)] { return captureWith(capture); };
}

ScreenshotHandler platformScreenshotHandler()
{
    return screenshotHandlerFor(createScreenCapture());
}

} // namespace kelvo
