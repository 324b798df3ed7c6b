/*
 * Runs one screen capture for the AI pipeline while the holder's flag is raised. It counts
 * overlapping captures so that the flag drops only after the last one finishes.
 */
#include "core/providers/screenshot_controller.h"

#include "core/providers/screenshot_handler_provider.h"
#include "platform/async/async_error.h"
#include "platform/async/clock.h"
#include "platform/log/console_log.h"

namespace kelvo {

QCoro::Task<std::optional<QByteArray>> ScreenshotController::takeScreenshot()
{
    auto keep = guard();
    ++m_running;
    setState(true);
    std::optional<QByteArray> result;
    try {
        co_await Clock::instance().sleep(settleDelay);
        if (mounted()) {
            const ScreenshotHandler handler = ref().read(screenshotHandlerProvider);
            if (handler)
                result = co_await handler();
        }
    } catch (...) {
        consoleLog(QStringLiteral("Error taking screenshot: ") + describeException(std::current_exception()));
        result.reset();
    }
    // For example, two overlapping captures raise the count to 2, and only the one that brings it
    // back to 0 clears the flag.
    if (--m_running == 0)
        setState(false);
    co_return result;
}

} // namespace kelvo
