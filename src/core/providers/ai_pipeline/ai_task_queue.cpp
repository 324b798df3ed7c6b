/*
 * Works the AI task list: each change to the list is reconciled, and for each patient the oldest
 * open task decides what this device does. A pending choice goes through processTask and sendTask,
 * which read the audio file, attach patient and user data and call the processing function; a
 * thrown failure is written back as the task's error. A processing choice found at reconcile time
 * is marked interrupted. m_inFlightTaskIds holds an id from the start of its send until
 * releaseDelay after it ended, when release frees it and reconciles again, so one task is not sent
 * twice at once.
 */
#include "core/providers/ai_pipeline/ai_task_queue.h"

#include "core/models/truncate_utf16.h"
#include "core/providers/ai_pipeline/state_error.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/device_id_provider.h"
#include "core/providers/user_stream_provider.h"
#include "core/services/cloud_function_requests.h"
#include "platform/async/clock.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QFile>

namespace kelvo {

namespace {

// Converts a Firestore value recursively: arrays become QVariantList, maps QVariantMap, and any
// kind not tested here an invalid QVariant. Integers are tested before doubles so they stay
// integers.
QVariant variantOf(const firestore::Value &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isInteger())
        return value.toInteger();
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return value.toString();
    if (value.isArray()) {
        QVariantList list;
        for (const firestore::Value &element : value.toArray())
            list.append(variantOf(element));
        return list;
    }
    if (value.isMap()) {
        QVariantMap map;
        const firestore::Map &fields = value.toMap();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            map.insert(it.key(), variantOf(it.value()));
        return map;
    }
    return QVariant();
}

// Converts a whole document map, as used for the patient and user JSON sent with a task.
QVariantMap variantMapOf(const firestore::Map &fields)
{
    QVariantMap map;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        map.insert(it.key(), variantOf(it.value()));
    return map;
}

} // namespace

AiTaskQueue::AiTaskQueue(Ref &ref)
    : m_scope(ref)
{
}

void AiTaskQueue::start(Ref &ref)
{
    // A weak pointer, so the listener does not keep the queue alive; once it is gone the callback
    // does nothing.
    const std::weak_ptr<AiTaskQueue> weak = weak_from_this();
    ref.listen(
        aiTasksProvider,
        [weak](const QList<AITask> &tasks) {
            if (const auto self = weak.lock())
                self->reconcile(tasks);
        },
        true);
}

// Linear search of the current list; the first task with the id wins.
std::optional<AITask> AiTaskQueue::listedTask(const QString &taskId) const
{
    for (const AITask &task : m_scope.ref().read(aiTasksProvider)) {
        if (task.id() == taskId)
            return task;
    }
    return std::nullopt;
}

void AiTaskQueue::reconcile(const QList<AITask> &tasks)
{
    // Nothing is started once the scope is gone.
    if (!m_scope.alive())
        return;
    const QString deviceId = m_scope.ref().read(deviceIdProvider);

    QList<QString> patientOrder;
    QHash<QString, std::optional<AITask>> chosen;
    for (const AITask &task : tasks) {
        const TaskStatus status = task.status();
        // Only pending, processing and error are open; any other status, such as awaitingPatient,
        // is ignored.
        if (status != TaskStatus::pending && status != TaskStatus::processing && status != TaskStatus::error)
            continue;
        // Tasks without a patient id share one group under the empty string.
        const QString patientId = task.patientId().value_or(QString());
        std::optional<AITask> &choice = chosen[patientId];
        if (!choice) {
            patientOrder.append(patientId);
            choice = task;
        } else if (!(choice->createdAt() < task.createdAt())) {
            choice = task;
        }
    }

    // patientOrder keeps the order of first appearance, since the QHash has none.
    for (const QString &patientId : std::as_const(patientOrder)) {
        const AITask task = *chosen.value(patientId);
        // Tasks of other devices are left alone, as are ids already in flight. An error choice
        // reaches neither branch below, so the newer pending tasks of that patient wait until it
        // leaves the open set.
        if (task.deviceId() != deviceId || m_inFlightTaskIds.contains(task.id()))
            continue;
        if (task.status() == TaskStatus::pending)
            runDetached(processTask(task));
        else if (task.status() == TaskStatus::processing)
            runDetached(markInterrupted(task));
    }
}

QCoro::Task<> AiTaskQueue::processTask(AITask task)
{
    // The check and insert happen before the first suspension, so two detached calls for one id
    // cannot both get past here.
    if (m_inFlightTaskIds.contains(task.id()))
        co_return;
    m_inFlightTaskIds.insert(task.id());
    const auto self = shared_from_this();
    const QString taskId = task.id();
    const QString patientId = task.patientId().value_or(QString());
    const AiPipelinePorts ports = m_scope.ports();
    std::optional<QString> failure;
    // sendTask throws on every failure it detects; a finished call without success does not throw.
    try {
        co_await sendTask(task);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (failure) {
        consoleLog(QStringLiteral("[CF] task ") + taskId + QStringLiteral(" failed: ") + *failure);
        // Cut on a character boundary: half a surrogate pair would not be valid text.
        const QString stored = truncateUtf16(*failure, AITask::maxErrorMessageLength);
        // The move to error is given pending and processing as the statuses the task may be in.
        const QList<TaskStatus> open{TaskStatus::pending, TaskStatus::processing};
        try {
            co_await ports.tasks->transitionTask(patientId, taskId, open, TaskStatus::error, stored);
        } catch (const std::exception &writeError) {
            consoleLog(QStringLiteral("[CF] failed to record error for ") + taskId + QStringLiteral(": ") + failureText(writeError));
        }
    }
    // Runs after success and failure alike, so the id always leaves the in-flight set.
    release(taskId);
}

QCoro::Task<> AiTaskQueue::sendTask(AITask task)
{
    const auto self = shared_from_this();
    Ref &ref = m_scope.ref();
    std::optional<AITask> listed;
    // Prefers the listed task with the same id and patient, else the first with the same id, so
    // the send uses the list's latest data rather than the copy taken at reconcile.
    for (const AITask &candidate : ref.read(aiTasksProvider)) {
        if (candidate.id() == task.id() && candidate.patientId() == task.patientId()) {
            listed = candidate;
            break;
        }
        if (candidate.id() == task.id() && !listed)
            listed = candidate;
    }
    const AITask work = listed ? *listed : task;
    const QString taskId = task.id();
    const QString patientId = task.patientId().value_or(QString());
    const QString region = m_scope.region();
    const std::optional<QString> audioPath = work.audioPath();
    const std::optional<QList<QByteArray>> screenshots = work.screenshots();

    consoleLog(QStringLiteral("Starting task: ") + taskId + QStringLiteral(", patient: ") + patientId + QStringLiteral(", audio: ")
               + audioPath.value_or(QStringLiteral("null")) + QStringLiteral(", images: ")
               + (screenshots ? QString::number(screenshots->size()) : QStringLiteral("null")) + QStringLiteral(", in location ")
               + region);

    // A missing path, a missing file and an unreadable file each throw, and processTask stores the
    // message as the task's error.
    if (!audioPath)
        throw StateError("Local audio recording is not available.");
    QFile audio(*audioPath);
    if (!audio.exists())
        throw StateError(QStringLiteral("Audio recording not found: ") + *audioPath);
    if (!audio.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Could not open the audio recording: " + audio.errorString()).toStdString());

    const AsyncValue<UserModel> user = ref.read(userStreamProvider);
    const AiPipelinePorts ports = m_scope.ports();
    const Patient patient = co_await ports.patients->getPatientData(patientId);

    cloud_functions::ProcessTaskRequest request;
    request.taskId = taskId;
    request.patientId = patientId;
    request.screenshots = screenshots;
    request.createdAt = work.createdAt().toQDateTime();
    request.location = region;
    request.patient = variantMapOf(patient.toJson());
    // The user part is sent only when the user stream holds a value.
    if (user.hasValue())
        request.user = variantMapOf(user.value().toJson());
    // The body is built from the open file, which is closed right after.
    const QByteArray body = cloud_functions::processTaskRequestBody(request, audio);
    audio.close();

    const QVariantMap answer = co_await ports.functions->callWithBody(cloud_functions::processAiTaskV2, body, region);
    const QVariant success = answer.value(QStringLiteral("success"));
    // Only a boolean true counts as success; anything else is logged with the answer's status and
    // not thrown, so the task gets no error here.
    if (!(success.typeId() == QMetaType::Bool && success.toBool())) {
        const QVariant status = answer.value(QStringLiteral("status"));
        consoleLog(QStringLiteral("[CF] task ") + taskId + QStringLiteral(" not processed (status: ")
                   + (status.isNull() ? QStringLiteral("null") : status.toString()) + QStringLiteral(")"));
    }
}

void AiTaskQueue::release(const QString &taskId)
{
    // With the scope gone the id is freed at once and no timer is set.
    if (!m_scope.alive()) {
        m_inFlightTaskIds.remove(taskId);
        return;
    }
    const std::weak_ptr<AiTaskQueue> weak = weak_from_this();
    // After releaseDelay the id is freed and the current list reconciled again, which can start
    // the patient's next pending task.
    Clock::instance().singleShot(releaseDelay, m_scope.ref().context(), [weak, taskId] {
        const auto self = weak.lock();
        if (!self)
            return;
        self->m_inFlightTaskIds.remove(taskId);
        if (self->m_scope.alive())
            self->reconcile(self->m_scope.ref().read(aiTasksProvider));
    });
}

QCoro::Task<> AiTaskQueue::markInterrupted(AITask task)
{
    const auto self = shared_from_this();
    const AiPipelinePorts ports = m_scope.ports();
    // Only a task still in processing is moved to error.
    const QList<TaskStatus> processing{TaskStatus::processing};
    try {
        const QString patientId = task.patientId().value_or(QString());
        const QString message = QStringLiteral("Processing was interrupted.");
        co_await ports.tasks->transitionTask(patientId, task.id(), processing, TaskStatus::error, message);
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] failed to mark ") + task.id() + QStringLiteral(" interrupted: ") + failureText(error));
    }
}

QCoro::Task<> AiTaskQueue::retryTask(QString taskId)
{
    const auto self = shared_from_this();
    const std::optional<AITask> task = listedTask(taskId);
    // Only a failed task can be retried; the move to pending passes no message, and the next
    // reconcile sends it.
    if (!task || task->status() != TaskStatus::error)
        co_return;
    const QList<TaskStatus> failed{TaskStatus::error};
    const AiPipelinePorts ports = m_scope.ports();
    const QString patientId = task->patientId().value_or(QString());
    co_await ports.tasks->transitionTask(patientId, taskId, failed, TaskStatus::pending, std::nullopt);
}

QCoro::Task<bool> AiTaskQueue::identifyUnassignedTask(QString taskId)
{
    const auto self = shared_from_this();
    const std::optional<AITask> task = listedTask(taskId);
    // Only a task awaiting its patient can be identified.
    if (!task || task->status() != TaskStatus::awaitingPatient)
        co_return false;
    const AiPipelinePorts ports = m_scope.ports();
    const std::optional<QByteArray> screenshot = co_await ports.screen->takeScreenshot();
    // An empty capture counts as a failed one.
    if (!screenshot || screenshot->isEmpty()) {
        m_scope.showSnackBar(QStringLiteral("Error obtaining screenshot."));
        co_return false;
    }
    try {
        const QString region = m_scope.region();
        const QVariantMap data =
            cloud_functions::identifyUnassignedTaskData(*screenshot, region, taskId, task->patientId().value_or(QString()));
        const QVariantMap answer = co_await ports.functions->call(cloud_functions::identifyPatient, data, region);
        // True only when the answer reports the task identified; every other path ends in the
        // snackbar and false.
        if (cloud_functions::readUnassignedTaskIdentified(answer))
            co_return true;
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] identifyPatient for unassigned task failed: ") + failureText(error));
    }
    m_scope.showSnackBar(QStringLiteral("Could not identify the patient from the screenshot."));
    co_return false;
}

} // namespace kelvo
