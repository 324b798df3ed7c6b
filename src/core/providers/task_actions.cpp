#include "core/providers/task_actions.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/snackbar_provider.h"
#include "platform/async/async_error.h"
#include "platform/log/console_log.h"

namespace kelvo {

namespace {

// Runs `work`; a failure is shown as `message` (and printed as `consoleLine` when given) before
// it passes on to the action's state.
QCoro::Task<> shownOnFailure(QCoro::Task<> work, std::shared_ptr<SnackbarMessenger> snackbar, QString message,
                             QString consoleLine)
{
    try {
        co_await std::move(work);
    } catch (...) {
        if (!consoleLine.isEmpty())
            consoleLog(consoleLine + describeException(std::current_exception()));
        snackbar->setMessage(message);
        throw;
    }
}

} // namespace

QCoro::Task<> TaskActions::retryTask(QString taskId)
{
    return perform([this, taskId] {
        return shownOnFailure(ref().read(aiRepositoryProvider)->retryTask(taskId), ref().read(snackbarMessageProvider),
                              QStringLiteral("Could not retry the task."),
                              QStringLiteral("[AiTasks] failed to retry ") + taskId + QStringLiteral(": "));
    });
}

QCoro::Task<> TaskActions::cancelTask(QString taskId)
{
    // AiTasks prints the failure itself.
    return perform([this, taskId] {
        return shownOnFailure(ref().notifier(aiTasksProvider).cancelTask(taskId), ref().read(snackbarMessageProvider),
                              QStringLiteral("Could not cancel the task."), QString());
    });
}

} // namespace kelvo
