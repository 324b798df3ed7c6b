#include "core/providers/ai_pipeline/cloud_functions_ai_repository.h"

#include "core/models/truncate_utf16.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/device_id_provider.h"
#include "core/providers/note_preferences.h"
#include "core/providers/navigation_service_provider.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/user_stream_provider.h"
#include "core/providers/ai_pipeline/ai_pipeline_ports.h"
#include "core/repositories/document_ids.h"
#include "core/providers/ai_pipeline/state_error.h"
#include "core/services/cloud_function_requests.h"
#include "platform/async/clock.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QFile>

namespace kelvo {

namespace {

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

QVariantMap variantMapOf(const firestore::Map &fields)
{
    QVariantMap map;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        map.insert(it.key(), variantOf(it.value()));
    return map;
}

} // namespace

QString failureText(const std::exception &error)
{
    if (dynamic_cast<const StateError *>(&error))
        return QStringLiteral("Bad state: ") + QString::fromUtf8(error.what());
    return QString::fromUtf8(error.what());
}

CloudFunctionsAIRepository::CloudFunctionsAIRepository(Ref &ref)
    : m_ref(ref.shared_from_this())
{
}

void CloudFunctionsAIRepository::start(Ref &ref)
{
    const std::weak_ptr<CloudFunctionsAIRepository> weak = weak_from_this();
    ref.listen(
        aiTasksProvider,
        [weak](const QList<AITask> &tasks) {
            if (const auto self = weak.lock())
                self->reconcile(tasks);
        },
        true);
}

Ref &CloudFunctionsAIRepository::scopeRef() const
{
    const std::shared_ptr<Ref> ref = m_ref.lock();
    if (!ref)
        throw std::logic_error("the AI pipeline's scope has ended");
    return *ref;
}

bool CloudFunctionsAIRepository::alive() const
{
    const std::shared_ptr<Ref> ref = m_ref.lock();
    return ref && ref->mounted();
}

std::shared_ptr<AiPipelinePorts> CloudFunctionsAIRepository::ports() const
{
    return scopeRef().read(aiPipelinePortsProvider);
}

QString CloudFunctionsAIRepository::region() const
{
    return locationRegion(scopeRef().read(locationProvider));
}

// Task queue ---------------------------------------------------------------------------------

void CloudFunctionsAIRepository::reconcile(const QList<AITask> &tasks)
{
    if (!alive())
        return;
    const QString deviceId = scopeRef().read(deviceIdProvider);

    QList<QString> patientOrder;
    QHash<QString, std::optional<AITask>> chosen;
    for (const AITask &task : tasks) {
        const TaskStatus status = task.status();
        if (status != TaskStatus::pending && status != TaskStatus::processing && status != TaskStatus::error)
            continue;
        const QString patientId = task.patientId().value_or(QString());
        std::optional<AITask> &choice = chosen[patientId];
        if (!choice) {
            patientOrder.append(patientId);
            choice = task;
        } else if (!(choice->createdAt() < task.createdAt())) {
            choice = task;
        }
    }

    for (const QString &patientId : std::as_const(patientOrder)) {
        const AITask task = *chosen.value(patientId);
        if (task.deviceId() != deviceId || m_inFlightTaskIds.contains(task.id()))
            continue;
        if (task.status() == TaskStatus::pending)
            runDetached(processTask(task));
        else if (task.status() == TaskStatus::processing)
            runDetached(markInterrupted(task));
    }
}

QCoro::Task<> CloudFunctionsAIRepository::processTask(AITask task)
{
    if (m_inFlightTaskIds.contains(task.id()))
        co_return;
    m_inFlightTaskIds.insert(task.id());
    const auto self = shared_from_this();
    const QString taskId = task.id();
    const QString patientId = task.patientId().value_or(QString());
    const std::shared_ptr<AiPipelinePorts> ports = this->ports();
    std::optional<QString> failure;
    try {
        co_await sendTask(task);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (failure) {
        consoleLog(QStringLiteral("[CF] task ") + taskId + QStringLiteral(" failed: ") + *failure);
        // Cut on a character boundary: half a surrogate pair would not be valid text.
        const QString stored = truncateUtf16(*failure, maxStoredErrorLength);
        const QList<TaskStatus> open{TaskStatus::pending, TaskStatus::processing};
        try {
            co_await ports->transitionTask(patientId, taskId, open, TaskStatus::error, stored);
        } catch (const std::exception &writeError) {
            consoleLog(QStringLiteral("[CF] failed to record error for ") + taskId + QStringLiteral(": ")
                       + failureText(writeError));
        }
    }
    release(taskId);
}

QCoro::Task<> CloudFunctionsAIRepository::sendTask(AITask task)
{
    const auto self = shared_from_this();
    Ref &ref = scopeRef();
    std::optional<AITask> listed;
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
    const QString region = this->region();
    const std::optional<QString> audioPath = work.audioPath();
    const std::optional<QList<QByteArray>> screenshots = work.screenshots();

    consoleLog(QStringLiteral("Starting task: ") + taskId + QStringLiteral(", patient: ") + patientId
               + QStringLiteral(", audio: ") + audioPath.value_or(QStringLiteral("null")) + QStringLiteral(", images: ")
               + (screenshots ? QString::number(screenshots->size()) : QStringLiteral("null"))
               + QStringLiteral(", in location ") + region);

    if (!audioPath)
        throw StateError("Local audio recording is not available.");
    QFile audio(*audioPath);
    if (!audio.exists())
        throw StateError(QStringLiteral("Audio recording not found: ") + *audioPath);
    if (!audio.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Could not open the audio recording: " + audio.errorString()).toStdString());

    const AsyncValue<UserModel> user = ref.read(userStreamProvider);
    const std::shared_ptr<AiPipelinePorts> ports = this->ports();
    const Patient patient = co_await ports->getPatientData(patientId);

    cloud_functions::ProcessTaskRequest request;
    request.taskId = taskId;
    request.patientId = patientId;
    request.screenshots = screenshots;
    request.createdAt = work.createdAt().toQDateTime();
    request.location = region;
    request.patient = variantMapOf(patient.toJson());
    if (user.hasValue())
        request.user = variantMapOf(user.value().toJson());
    const QByteArray body = cloud_functions::processTaskRequestBody(request, audio);
    audio.close();

    const QVariantMap answer = co_await ports->callFunctionWithBody(cloud_functions::processAiTaskV2, body, region);
    const QVariant success = answer.value(QStringLiteral("success"));
    if (!(success.typeId() == QMetaType::Bool && success.toBool())) {
        const QVariant status = answer.value(QStringLiteral("status"));
        consoleLog(QStringLiteral("[CF] task ") + taskId + QStringLiteral(" not processed (status: ")
                   + (status.isNull() ? QStringLiteral("null") : status.toString()) + QStringLiteral(")"));
    }
}

void CloudFunctionsAIRepository::release(const QString &taskId)
{
    const std::shared_ptr<Ref> ref = m_ref.lock();
    if (!ref || !ref->mounted()) {
        m_inFlightTaskIds.remove(taskId);
        return;
    }
    const std::weak_ptr<CloudFunctionsAIRepository> weak = weak_from_this();
    Clock::instance().singleShot(releaseDelay, ref->context(), [weak, taskId] {
        const auto self = weak.lock();
        if (!self)
            return;
        self->m_inFlightTaskIds.remove(taskId);
        if (self->alive())
            self->reconcile(self->scopeRef().read(aiTasksProvider));
    });
}

QCoro::Task<> CloudFunctionsAIRepository::markInterrupted(AITask task)
{
    const auto self = shared_from_this();
    const std::shared_ptr<AiPipelinePorts> ports = this->ports();
    const QList<TaskStatus> processing{TaskStatus::processing};
    try {
        const QString patientId = task.patientId().value_or(QString());
        const QString message = QStringLiteral("Processing was interrupted.");
        co_await ports->transitionTask(patientId, task.id(), processing, TaskStatus::error, message);
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] failed to mark ") + task.id() + QStringLiteral(" interrupted: ")
                   + failureText(error));
    }
}

QCoro::Task<> CloudFunctionsAIRepository::retryTask(QString taskId)
{
    const auto self = shared_from_this();
    for (const AITask &task : scopeRef().read(aiTasksProvider)) {
        if (task.id() != taskId)
            continue;
        if (task.status() == TaskStatus::error) {
            const QList<TaskStatus> failed{TaskStatus::error};
            const std::shared_ptr<AiPipelinePorts> ports = this->ports();
            const QString patientId = task.patientId().value_or(QString());
            co_await ports->transitionTask(patientId, taskId, failed, TaskStatus::pending, std::nullopt);
        }
        co_return;
    }
}

QCoro::Task<bool> CloudFunctionsAIRepository::identifyUnassignedTask(QString taskId)
{
    const auto self = shared_from_this();
    std::optional<AITask> task;
    for (const AITask &listed : scopeRef().read(aiTasksProvider)) {
        if (listed.id() == taskId) {
            task = listed;
            break;
        }
    }
    if (!task || task->status() != TaskStatus::awaitingPatient)
        co_return false;
    const std::shared_ptr<AiPipelinePorts> ports = this->ports();
    const std::optional<QByteArray> screenshot = co_await ports->takeScreenshot();
    if (!screenshot || screenshot->isEmpty()) {
        showSnackBar(QStringLiteral("Error obtaining screenshot."));
        co_return false;
    }
    try {
        const QString region = this->region();
        const QVariantMap data =
            cloud_functions::identifyUnassignedTaskData(*screenshot, region, taskId, task->patientId().value_or(QString()));
        const QVariantMap answer = co_await ports->callFunction(cloud_functions::identifyPatient, data, region);
        if (cloud_functions::readUnassignedTaskIdentified(answer))
            co_return true;
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] identifyPatient for unassigned task failed: ") + failureText(error));
    }
    showSnackBar(QStringLiteral("Could not identify the patient from the screenshot."));
    co_return false;
}

QCoro::Task<> CloudFunctionsAIRepository::onSectionSaved()
{
    co_return;
}

} // namespace kelvo
