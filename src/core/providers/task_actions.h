#pragma once

#include "core/providers/action_notifier.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace kelvo {

// The task actions of the task rows and the unassigned-task resolver, which start them without
// waiting: retry a failed task, and cancel a task (a waiting task's placeholder patient is
// discarded by the cloud side). Each ends in the holder's state: idle, or the error that ended it;
// a failure is also shown to the physician in one short sentence.
class TaskActions final : public PhysicianActionNotifier
{
public:
    // The AI pipeline's retryTask; a failure prints "[AiTasks] failed to retry " and shows
    // "Could not retry the task.".
    QCoro::Task<> retryTask(QString taskId);
    // AiTasks.cancelTask; a failure shows "Could not cancel the task.".
    QCoro::Task<> cancelTask(QString taskId);
};

inline const auto taskActionsProvider = NotifierProvider<TaskActions>::keepAlive();

} // namespace kelvo
