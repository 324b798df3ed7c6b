#include "core/providers/task_actions.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_tasks.h"

namespace kelvo {

QCoro::Task<> TaskActions::retryTask(QString taskId)
{
    return perform([this, taskId] { return ref().read(aiRepositoryProvider)->retryTask(taskId); });
}

QCoro::Task<> TaskActions::cancelTask(QString taskId)
{
    return perform([this, taskId] { return ref().notifier(aiTasksProvider).cancelTask(taskId); });
}

} // namespace kelvo
