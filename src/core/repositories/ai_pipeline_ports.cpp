/*
 * Adapts the AI pipeline's ports to the storage repository and the callable service. Task and
 * patient calls pass through to the repository held since construction. Cloud function calls go to
 * FirebaseCallableService's static calls. The recorder, microphone and screenshot ports answer as
 * unavailable. makeAiPipelinePorts watches the storage repository, so a new repository brings new
 * ports built over it.
 */
#include "core/repositories/ai_pipeline_ports.h"

#include "core/repositories/storage_repository_provider.h"
#include "core/services/firebase_callable_service.h"

#include <stdexcept>

namespace kelvo {

namespace {

// The storage repository and the callable service. Until the task recorder and the screen
// capture are connected, the recorder cannot start and no screenshot is taken.
class StorageAiPipelinePorts final : public AiPipelinePorts
{
public:
    explicit StorageAiPipelinePorts(std::shared_ptr<FirebaseStorageRepository> storage)
        : m_storage(std::move(storage))
    {
    }

    Stream<QList<AITask>> watchTasks(const QString &uid) override { return m_storage->watchTasks(uid); }

    QCoro::Task<> createTask(QString taskId, QString patientId, QString patientName, TaskStatus status, QString deviceId,
                             std::optional<QString> errorMessage) override
    {
        // Each coroutine copies the shared pointer into its own frame before suspending, so the
        // repository stays alive until the awaited call ends even if these ports are destroyed in
        // the meantime.
        const auto storage = m_storage;
        co_await storage->createTask(std::move(taskId), std::move(patientId), std::move(patientName), status,
                                     std::move(deviceId), std::move(errorMessage));
    }

    QCoro::Task<bool> transitionTask(QString patientId, QString taskId, QList<TaskStatus> allowed, TaskStatus newStatus,
                                     std::optional<QString> errorMessage) override
    {
        const auto storage = m_storage;
        co_return co_await storage->transitionTask(std::move(patientId), std::move(taskId), std::move(allowed), newStatus,
                                                   std::move(errorMessage));
    }

    QCoro::Task<> discontinueTask(QString patientId, QString taskId) override
    {
        const auto storage = m_storage;
        co_await storage->discontinueTask(std::move(patientId), std::move(taskId));
    }

    QCoro::Task<> touchPatient(QString patientId) override
    {
        const auto storage = m_storage;
        // The update is given an empty field map, so it names no fields of its own.
        const firestore::Map nothing;
        co_await storage->updatePatient(std::move(patientId), nothing);
    }

    QCoro::Task<Patient> getPatientData(QString patientId) override
    {
        const auto storage = m_storage;
        co_return co_await storage->getPatientData(std::move(patientId));
    }

    QCoro::Task<QString> createUnidentifiedPatient() override
    {
        const auto storage = m_storage;
        co_return co_await storage->createUnidentifiedPatient();
    }

    QCoro::Task<> discardUnidentifiedPatient(QString patientId, std::optional<QString> region) override
    {
        const auto storage = m_storage;
        co_await storage->discardUnidentifiedPatient(std::move(patientId), std::move(region));
    }

    QCoro::Task<QVariantMap> callFunction(QString name, QVariantMap data, QString region) override
    {
        // This is not a coroutine: it hands back the callable service's task directly, so no
        // member is touched after the call.
        return FirebaseCallableService::call(std::move(name), std::move(data), std::move(region));
    }

    QCoro::Task<QVariantMap> callFunctionWithBody(QString name, QByteArray body, QString region) override
    {
        return FirebaseCallableService::callWithBody(std::move(name), std::move(body), std::move(region));
    }

    // The list is empty, so no input device is ever offered.
    QCoro::Task<QList<InputDevice>> getMicrophones() override { co_return QList<InputDevice>{}; }

    QCoro::Task<> startRecorder(std::optional<InputDevice>) override
    {
        // The co_return below makes this a coroutine, so the throw is stored in the returned task
        // and surfaces when the task is awaited, not at the call.
        throw std::runtime_error("The task recorder is not available.");
        co_return;
    }

    // Stopping yields none, consistent with recorderIsRecording always answering false.
    QCoro::Task<std::optional<QString>> stopRecorder() override { co_return std::nullopt; }

    bool recorderIsRecording() override { return false; }

    // Yields none, the same result a failed capture gives.
    QCoro::Task<std::optional<QByteArray>> takeScreenshot() override { co_return std::nullopt; }

private:
    std::shared_ptr<FirebaseStorageRepository> m_storage;
};

} // namespace

std::shared_ptr<AiPipelinePorts> makeAiPipelinePorts(Ref &ref)
{
    // The repository is watched rather than read, so a rebuilt repository also rebuilds the holder
    // that calls this.
    return std::make_shared<StorageAiPipelinePorts>(ref.watch(storageRepositoryProvider));
}

} // namespace kelvo
