#include "core/providers/ai_pipeline/ai_pipeline_ports.h"

#include "core/providers/callable_service_provider.h"
#include "core/providers/recording_service_providers.h"
#include "core/providers/recording_state.h"
#include "core/providers/screenshot_controller.h"
#include "core/providers/storage_repository_provider.h"

#include <stdexcept>

namespace kelvo {

namespace {

// The storage repository, the callable service, the task recorder service and the screenshot
// controller of the scope the ports were made in.
class StorageAiPipelinePorts final : public AiPipelinePorts
{
public:
    StorageAiPipelinePorts(Ref &ref, std::shared_ptr<FirebaseStorageRepository> storage,
                           std::shared_ptr<FirebaseCallableService> functions)
        : m_ref(ref.shared_from_this())
        , m_storage(std::move(storage))
        , m_functions(std::move(functions))
    {
    }

    Stream<QList<AITask>> watchTasks(const QString &uid) override { return m_storage->watchTasks(uid); }

    QCoro::Task<> createTask(QString taskId, QString patientId, QString patientName, TaskStatus status, QString deviceId,
                             std::optional<QString> errorMessage) override
    {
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
        return m_functions->call(std::move(name), std::move(data), std::move(region));
    }

    QCoro::Task<QVariantMap> callFunctionWithBody(QString name, QByteArray body, QString region) override
    {
        return m_functions->callWithBody(std::move(name), std::move(body), std::move(region));
    }

    QCoro::Task<QList<InputDevice>> getMicrophones() override { return recorder()->getMicrophones(); }

    QCoro::Task<> startRecorder(std::optional<InputDevice> device) override
    {
        return recorder()->start(std::move(device));
    }

    QCoro::Task<std::optional<QString>> stopRecorder() override
    {
        const std::shared_ptr<Ref> ref = liveScope();
        if (!ref)
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> stop = ref->read(mobileAudioRecordServiceProvider)->stop();
        co_return co_await std::move(stop);
    }

    bool recorderIsRecording() override
    {
        const std::shared_ptr<Ref> ref = liveScope();
        return ref && ref->read(recordingStateProvider);
    }

    QCoro::Task<std::optional<QByteArray>> takeScreenshot() override
    {
        const std::shared_ptr<Ref> ref = liveScope();
        if (!ref)
            co_return std::nullopt;
        QCoro::Task<std::optional<QByteArray>> capture = ref->notifier(screenshotControllerProvider).takeScreenshot();
        co_return co_await std::move(capture);
    }

private:
    // The holder of the ports, or none once it has been disposed (the scope is going away).
    std::shared_ptr<Ref> liveScope() const
    {
        std::shared_ptr<Ref> ref = m_ref.lock();
        return ref && ref->mounted() ? ref : nullptr;
    }

    std::shared_ptr<MobileAudioRecordService> recorder() const
    {
        const std::shared_ptr<Ref> ref = liveScope();
        if (!ref)
            throw std::runtime_error("The task recorder is not available.");
        return ref->read(mobileAudioRecordServiceProvider);
    }

    std::weak_ptr<Ref> m_ref;
    std::shared_ptr<FirebaseStorageRepository> m_storage;
    std::shared_ptr<FirebaseCallableService> m_functions;
};

} // namespace

std::shared_ptr<AiPipelinePorts> makeAiPipelinePorts(Ref &ref)
{
    return std::make_shared<StorageAiPipelinePorts>(ref, ref.watch(storageRepositoryProvider), ref.watch(callableServiceProvider));
}

} // namespace kelvo
