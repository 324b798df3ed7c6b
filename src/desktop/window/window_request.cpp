/*
 * Runs window-manager requests detached and turns any failure into one console line instead of an
 * exception that travels further.
 */
#include "desktop/window/window_request.h"

#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <memory>

namespace kelvo {

namespace {

// The shared pointer parameter keeps the manager alive while the request is suspended; the
// request's bool result is awaited but not used.
QCoro::Task<> runWindowRequest(std::shared_ptr<WindowManager> window,
                               std::function<QCoro::Task<bool>(WindowManager &)> request)
{
    try {
        QCoro::Task<bool> running = request(*window);
        co_await std::move(running);
    } catch (...) {
        printWindowRequestFailure(describeException(std::current_exception()));
    }
}

} // namespace

void printWindowRequestFailure(const QString &error)
{
    consoleLog(QStringLiteral("Window request failed: ") + error);
}

std::shared_ptr<WindowManager> windowManagerOrNull()
{
    try {
        // instance() can throw; the failure is printed and the caller gets null.
        return WindowManager::instance();
    } catch (...) {
        printWindowRequestFailure(describeException(std::current_exception()));
        return nullptr;
    }
}

void startWindowRequest(std::function<QCoro::Task<bool>(WindowManager &window)> request)
{
    if (std::shared_ptr<WindowManager> window = windowManagerOrNull())
        runDetached(runWindowRequest(std::move(window), std::move(request)));
}

} // namespace kelvo
