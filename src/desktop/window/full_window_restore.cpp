/*
 * Restores the large window through four window-manager requests, each awaited before the next
 * starts; an exception from any of them skips the rest and is printed.
 */
#include "desktop/window/full_window_restore.h"

#include "desktop/window/window_request.h"
#include "platform/async/async_error.h"
#include "platform/window/window_manager.h"

namespace kelvo {

QCoro::Task<> restoreFullWindow(QSize size)
{
    // The catch keeps failures inside, so awaiting this task does not throw.
    try {
        const std::shared_ptr<WindowManager> window = WindowManager::instance();
        QCoro::Task<bool> minimum = window->setMinimumSize(compactpanel::largeWindowMinimumSize);
        co_await std::move(minimum);
        QCoro::Task<bool> sized = window->setSize(size);
        co_await std::move(sized);
        QCoro::Task<bool> titled = window->setTitleBarStyle(TitleBarStyle::Normal, true);
        co_await std::move(titled);
        QCoro::Task<bool> centred = window->center();
        co_await std::move(centred);
    } catch (...) {
        printWindowRequestFailure(describeException(std::current_exception()));
    }
}

} // namespace kelvo
