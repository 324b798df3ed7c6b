#pragma once

#include "core/models/ai_task.h"
#include "core/providers/ai_pipeline/ai_pipeline_scope.h"

#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace kelvo {

// The half of the AI pipeline that works the task queue. It reconciles every task list: per
// patient the oldest open task (pending, processing or error) is chosen; this machine's pending
// choice is sent to processAiTaskV2, its processing choice is marked "Processing was
// interrupted.", and an error choice holds the patient's newer tasks back. It also offers the
// two task actions of the task lists: retry and identify the patient of a waiting task.
class AiTaskQueue final : public std::enable_shared_from_this<AiTaskQueue>
{
public:
    // How long a task id stays in flight after its attempt ended.
    static constexpr std::chrono::seconds releaseDelay{3};

    explicit AiTaskQueue(Ref &ref);
    // Listens to the task list through `ref` (reconciling at once and on every change).
    void start(Ref &ref);

    // Moves a failed task back to pending; a failed move passes to the caller.
    QCoro::Task<> retryTask(QString taskId);
    // Identifies the patient of a waiting task from a new screenshot; never fails.
    QCoro::Task<bool> identifyUnassignedTask(QString taskId);

    // The tasks sent right now, and each for releaseDelay after its attempt ended.
    const QSet<QString> &inFlightTaskIds() const { return m_inFlightTaskIds; }

private:
    void reconcile(const QList<AITask> &tasks);
    QCoro::Task<> processTask(AITask task);
    QCoro::Task<> sendTask(AITask task);
    QCoro::Task<> markInterrupted(AITask task);
    void release(const QString &taskId);
    std::optional<AITask> listedTask(const QString &taskId) const;

    AiPipelineScope m_scope;
    QSet<QString> m_inFlightTaskIds;
};

} // namespace kelvo
