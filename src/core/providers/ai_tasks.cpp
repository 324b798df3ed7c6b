/*
 * Merges the physician's remote task stream with data held in memory on this machine for each
 * task, and derives from the result a short-lived list of recent tasks. AiTasks::build subscribes
 * to the stream for the current uid and stores each snapshot in m_remote. publish() then drops
 * stale in-memory entries, keeps one task per id and overlays the audio paths and screenshots kept
 * in m_local. addTask fills m_local before its write, so the overlay is already in place when the
 * stream lists the new task. RecentTasks listens to AiTasks and sorts each change between the
 * previous and the next list into creations, completions, updates and removals; completed tasks
 * are removed later by a clock timer.
 */
#include "core/providers/ai_tasks.h"

#include "core/providers/current_uid_provider.h"
#include "core/providers/device_id_provider.h"
#include "core/providers/ai_pipeline/ai_pipeline_ports.h"
#include "platform/log/console_log.h"

#include <QSet>

namespace kelvo {

namespace {

// Whether a later listing of a task id takes the place of the one kept so far.
bool replaces(const AITask &kept, const AITask &later)
{
    // Of two listings with the same id, one that waits for a patient yields to one that does not;
    // otherwise the later-created one wins. For example, kept awaitingPatient and later processing
    // gives true, and two processing listings are decided by createdAt.
    const bool keptWaits = kept.status() == TaskStatus::awaitingPatient;
    const bool laterWaits = later.status() == TaskStatus::awaitingPatient;
    // When exactly one of the two waits, the later listing replaces the kept one only if the kept
    // one is the waiting one.
    if (keptWaits != laterWaits)
        return keptWaits;
    return kept.createdAt() < later.createdAt();
}

// Whether more than `limit` lies between the two times, to the millisecond.
bool moreThanApart(const LocalDateTime &earlier, const LocalDateTime &later, std::chrono::milliseconds limit)
{
    // msecsTo is negative when later comes before earlier, so such a pair never counts as more
    // than limit apart.
    return earlier.toQDateTime().msecsTo(later.toQDateTime()) > limit.count();
}

} // namespace

// AiTasks -----------------------------------------------------------------------------------

QList<AITask> AiTasks::build(Ref &ref)
{
    const std::optional<QString> uid = watchPhysician(ref);
    // The snapshot is cleared on every build, so tasks from an earlier build are never published
    // again; m_local is left as it is.
    m_remote.clear();
    if (uid) {
        const std::shared_ptr<AiTaskStore> store = ref.read(aiPipelinePortsProvider).tasks;
        auto subscription = std::make_shared<Subscription>(store->watchTasks(*uid).listen(
            [this](const QList<AITask> &tasks) {
                m_remote = tasks;
                publish();
            },
            [](const AsyncError &error) { consoleLog(QStringLiteral("[AiTasks] task stream error: ") + error.message); }));
        // Cancelling the subscription on dispose ties it to this build, because its listener
        // captures this.
        ref.onDispose([subscription] { subscription->cancel(); });
    }
    // The state starts empty and is set only when publish() first runs.
    return {};
}

void AiTasks::publish()
{
    // A snapshot or a finished write that arrives after disposal changes nothing.
    if (!mounted())
        return;
    const LocalDateTime now = LocalDateTime::now();
    QSet<QString> listed;
    for (const AITask &task : std::as_const(m_remote))
        listed.insert(task.id());
    // Local data is dropped only when the stream no longer lists its id and it was remembered more
    // than localDataLifetime (600 s) ago; data for a listed id is kept for as long as the id stays
    // listed.
    for (auto it = m_local.begin(); it != m_local.end();) {
        if (!listed.contains(it.key()) && moreThanApart(it->createdAt, now, localDataLifetime))
            it = m_local.erase(it);
        else
            ++it;
    }

    QList<AITask> kept;
    QHash<QString, qsizetype> positions;
    // Each id keeps the position of its first appearance in stream order, and the task at that
    // position is swapped only when replaces() allows it.
    for (const AITask &task : std::as_const(m_remote)) {
        const auto position = positions.constFind(task.id());
        if (position == positions.constEnd()) {
            positions.insert(task.id(), kept.size());
            kept.append(task);
        } else if (replaces(kept.at(*position), task)) {
            kept[*position] = task;
        }
    }

    QList<AITask> published;
    published.reserve(kept.size());
    // Only the fields this machine holds replace the stream's fields; a task with no local entry
    // is published as listed.
    for (const AITask &task : std::as_const(kept)) {
        const auto local = m_local.constFind(task.id());
        AITaskChanges changes;
        if (local != m_local.constEnd() && local->audioPath)
            changes.audioPath = *local->audioPath;
        if (local != m_local.constEnd() && local->screenshots)
            changes.screenshots = *local->screenshots;
        published.append(task.copyWith(changes));
    }
    setState(published);
}

void AiTasks::remember(const AITask &task)
{
    // createdAt records when the data was remembered, not when the task was made; publish()
    // measures the lifetime from this time.
    LocalTaskData data;
    data.audioPath = task.audioPath();
    data.screenshots = task.screenshots();
    data.createdAt = LocalDateTime::now();
    m_local.insert(task.id(), data);
}

QCoro::Task<> AiTasks::addTask(AITask task)
{
    // The guard reports, after the await, whether the notifier is still mounted.
    auto guard = this->guard();
    // The data is remembered before the write, so a snapshot that arrives during createTask
    // already gets the local audio and screenshots.
    remember(task);
    // A task without a device id is written with this machine's id, and a task without a patient
    // is written with an empty patient id.
    const QString deviceId = task.deviceId().value_or(ref().read(deviceIdProvider));
    const std::shared_ptr<AiTaskStore> store = ref().read(aiPipelinePortsProvider).tasks;
    const QString patientId = task.patientId().value_or(QString());
    co_await store->createTask(task.id(), patientId, task.patientName(), task.status(), deviceId, task.errorMessage());
    if (!guard.mounted())
        co_return;
    // Publishing again applies the remembered data to the current snapshot in case the snapshot
    // already lists the task.
    publish();
}

QCoro::Task<> AiTasks::cancelTask(QString taskId)
{
    auto guard = this->guard();
    std::optional<AITask> task;
    // Only a task in the published state can be cancelled; an id that is not listed returns
    // quietly.
    for (const AITask &listed : state()) {
        if (listed.id() == taskId) {
            task = listed;
            break;
        }
    }
    if (!task)
        co_return;
    const AiPipelinePorts ports = ref().read(aiPipelinePortsProvider);
    const QString patientId = task->patientId().value_or(QString());
    try {
        // A waiting task is ended by discarding its patient, with no status change made here.
        if (task->status() == TaskStatus::awaitingPatient) {
            co_await ports.patients->discardUnidentifiedPatient(patientId, std::nullopt);
            co_return;
        }
        // A processing task is first discontinued; then a pending, processing or error task moves
        // to canceled, and transitionTask is given these as the statuses it may leave.
        if (task->status() == TaskStatus::processing)
            co_await ports.tasks->discontinueTask(patientId, taskId);
        const QList<TaskStatus> open{TaskStatus::pending, TaskStatus::processing, TaskStatus::error};
        co_await ports.tasks->transitionTask(patientId, taskId, open, TaskStatus::canceled, std::nullopt);
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[AiTasks] failed to cancel ") + taskId + QStringLiteral(": ")
                   + QString::fromUtf8(error.what()));
        // The task actions show it (the task stays as it was).
        throw;
    }
}

// RecentTasks -------------------------------------------------------------------------------

QList<AITask> RecentTasks::build(Ref &ref)
{
    ref.listen(aiTasksProvider,
               [this](const QList<AITask> *previous, const QList<AITask> &next) { onTasks(previous, next); });
    return {};
}

void RecentTasks::onTasks(const QList<AITask> *previous, const QList<AITask> &next)
{
    QHash<QString, AITask> before;
    if (previous) {
        for (const AITask &task : *previous)
            before.insert(task.id(), task);
    }
    QSet<QString> nextIds;
    for (const AITask &task : next) {
        nextIds.insert(task.id());
        // Each matched id is erased from before, so a second copy of the same id in next falls
        // through to handleCreation, which updates the copy already held.
        const auto it = before.constFind(task.id());
        if (it == before.constEnd()) {
            handleCreation(task);
            continue;
        }
        const AITask old = *it;
        before.erase(it);
        // The checks run in order: first completion, then cancellation, then any other difference.
        // A task that turns completed stays and is timed for removal, while one that turns
        // canceled leaves at once.
        if (old.status() != TaskStatus::completed && task.status() == TaskStatus::completed)
            handleCompletion(task);
        else if (task.status() == TaskStatus::canceled && old.status() != TaskStatus::canceled)
            handleRemove(task.id());
        else if (!(task == old))
            handleUpdate(task);
    }
    // Ids that were in previous but are missing from next leave the list at once.
    if (previous) {
        for (const AITask &task : *previous) {
            if (!nextIds.contains(task.id()))
                handleRemove(task.id());
        }
    }
}

void RecentTasks::handleCreation(const AITask &task)
{
    // Cancelled tasks never enter. A completed task enters only if completedAt is set and falls
    // within completedAdmission (60 s) of now; one completed 90 s ago is skipped.
    if (task.status() == TaskStatus::canceled)
        return;
    if (task.status() == TaskStatus::completed
        && (!task.completedAt() || moreThanApart(*task.completedAt(), LocalDateTime::now(), completedAdmission)))
        return;
    // An id already held is replaced in place rather than added a second time.
    for (const AITask &held : state()) {
        if (held.id() == task.id()) {
            handleUpdate(task);
            return;
        }
    }
    QList<AITask> list = state();
    list.append(task);
    setState(list);
    // A completed task that is admitted leaves after removalDelay, just as it would through
    // handleCompletion.
    if (task.status() == TaskStatus::completed)
        scheduleRemoval(task.id());
}

void RecentTasks::handleUpdate(const AITask &task, bool append)
{
    // Rebuilds the list keeping only the first copy of each id and putting task in its place. An
    // id not held is appended only when append is true and the task is not cancelled, so
    // handleCompletion never adds a completed task.
    QList<AITask> list;
    QSet<QString> seen;
    bool found = false;
    for (const AITask &held : state()) {
        if (seen.contains(held.id()))
            continue;
        seen.insert(held.id());
        if (held.id() == task.id()) {
            list.append(task);
            found = true;
        } else {
            list.append(held);
        }
    }
    if (!found && append && task.status() != TaskStatus::canceled)
        list.append(task);
    setState(list);
}

void RecentTasks::handleCompletion(const AITask &task)
{
    handleUpdate(task, false);
    scheduleRemoval(task.id());
}

void RecentTasks::handleRemove(const QString &taskId)
{
    QList<AITask> list = state();
    list.removeIf([&](const AITask &task) { return task.id() == taskId; });
    setState(list);
}

void RecentTasks::scheduleRemoval(const QString &taskId)
{
    // The callback checks mounted() before it touches state; if the task has already left,
    // handleRemove finds nothing and the list keeps its content.
    Clock::instance().singleShot(removalDelay, ref().context(), [this, taskId] {
        if (mounted())
            handleRemove(taskId);
    });
}

} // namespace kelvo
