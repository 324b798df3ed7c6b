#include "platform/async/detached_task.h"

#include "platform/log/console_log.h"

namespace kelvo {

namespace {

AsyncErrorHook &hook()
{
    static AsyncErrorHook s_hook;
    return s_hook;
}

QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportAsyncError(AsyncError::current());
    }
}

} // namespace

void setAsyncErrorHook(AsyncErrorHook newHook)
{
    hook() = std::move(newHook);
}

void reportAsyncError(const AsyncError &error)
{
    if (hook()) {
        // The hook itself must never take the process down.
        try {
            hook()(error);
        } catch (...) {
            consoleLog(QStringLiteral("Error: ") + describeException(std::current_exception()));
        }
        return;
    }
    consoleLog(QStringLiteral("Error: ") + error.message);
}

void runDetached(QCoro::Task<> task)
{
    // The wrapper's own task handle is dropped at once: QCoro frees the frame when it ends.
    guarded(std::move(task));
}

} // namespace kelvo
