/*
 * Builds the Linux handler over a new QtScreenCapture through screenshotHandlerFor.
 */
#include "core/services/screenshot_handler_linux.h"

#include "platform/screen/linux/qt_screen_capture.h"

namespace kelvo {

ScreenshotHandler linuxScreenshotHandler()
{
    return screenshotHandlerFor(std::make_shared<QtScreenCapture>());
}

} // namespace kelvo
