#pragma once

#include "core/models/ai_task.h"
#include "core/models/local_date_time.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace kelvo {

// The signed-in physician's AI tasks as the task stream lists them (20 newest, newest first),
// one per id, each with the recording and screenshots this machine holds for it in memory.
// Rebuilt empty at every change of physician; the in-memory data survives that.
class AiTasks final : public Notifier<QList<AITask>>
{
public:
    // How long in-memory data of a task that the stream does not list is kept.
    static constexpr std::chrono::seconds localDataLifetime{600};

    QList<AITask> build(Ref &ref) override;

    // Writes a task queued on this machine (its audio path and screenshots stay in memory).
    // A failed write passes to the caller.
    QCoro::Task<> addTask(AITask task);
    // Cancels the task (or discards a waiting task's placeholder patient). A failure is printed
    // as "[AiTasks] failed to cancel " and passes to the caller (TaskActions shows it).
    QCoro::Task<> cancelTask(QString taskId);

private:
    struct LocalTaskData
    {
        std::optional<QString> audioPath;
        std::optional<QList<QByteArray>> screenshots;
        LocalDateTime createdAt;
    };

    void publish();
    void remember(const AITask &task);

    QList<AITask> m_remote;
    QHash<QString, LocalTaskData> m_local;
};

// Tasks created, changed or just completed since the list was first read; a completed task
// leaves it after 5 seconds, a cancelled or unlisted one at once.
class RecentTasks final : public Notifier<QList<AITask>>
{
public:
    static constexpr std::chrono::seconds removalDelay{5};
    // How long ago a task may have completed to enter the list.
    static constexpr std::chrono::seconds completedAdmission{60};

    QList<AITask> build(Ref &ref) override;

private:
    void onTasks(const QList<AITask> *previous, const QList<AITask> &next);
    void handleCreation(const AITask &task);
    void handleCompletion(const AITask &task);
    void handleUpdate(const AITask &task, bool append = true);
    void handleRemove(const QString &taskId);
    void scheduleRemoval(const QString &taskId);
};

inline const auto aiTasksProvider = NotifierProvider<AiTasks>::keepAlive();
inline const auto recentTasksProvider = NotifierProvider<RecentTasks>::keepAlive();

} // namespace kelvo
