/*
 * Builds the real ports of the AI pipeline from the holder's element. One storage adapter forwards
 * both the task and the patient port to the storage repository. The recorder and screen ports hold
 * the element only weakly and look it up again before each use, through live(). Once that lookup
 * fails, stop answers none, isRecording false and takeScreenshot none, while getMicrophones and
 * start throw. The storage repository and the callable service are taken with watch, and the
 * recorder service and screenshot controller with read at each call.
 */
#include "core/providers/ai_pipeline/ai_pipeline_ports.h"

#include "core/providers/callable_service_provider.h"
#include "core/providers/recording_service_providers.h"
#include "core/providers/recording_state.h"
#include "core/providers/screenshot_controller.h"
#include "core/providers/storage_repository_provider.h"

#include <stdexcept>

namespace kelvo {

namespace {

// The task documents and patients of the storage repository.
class StoragePorts final : public AiTaskStore, public AiPatientStore
{
public:
    explicit StoragePorts(std::shared_ptr<FirebaseStorageRepository> storage)
        : m_storage(std::move(storage))
    {
    }

    Stream<QList<AITask>> watchTasks(const QString &uid) override { return m_storage->watchTasks(uid); }
    QCoro::Task<> createTask(QString taskId, QString patientId, QString patientName, TaskStatus status, QString deviceId,
                             std::optional<QString> errorMessage) override
    {
        return m_storage->createTask(std::move(taskId), std::move(patientId), std::move(patientName), status, std::move(deviceId),
                                     std::move(errorMessage));
    }
    QCoro::Task<bool> transitionTask(QString patientId, QString taskId, QList<TaskStatus> allowed, TaskStatus newStatus,
                                     std::optional<QString> errorMessage) override
    {
        return m_storage->transitionTask(std::move(patientId), std::move(taskId), std::move(allowed), newStatus,
                                         std::move(errorMessage));
    }
    QCoro::Task<> discontinueTask(QString patientId, QString taskId) override
    {
        return m_storage->discontinueTask(std::move(patientId), std::move(taskId));
    }

    // Touching is an update with an empty map; the document reference that the write yields is
    // awaited and dropped.
    QCoro::Task<> touchPatient(QString patientId) override { return touch(m_storage, std::move(patientId)); }
    QCoro::Task<Patient> getPatientData(QString patientId) override { return m_storage->getPatientData(std::move(patientId)); }
    QCoro::Task<QString> createUnidentifiedPatient() override { return m_storage->createUnidentifiedPatient(); }
    QCoro::Task<> discardUnidentifiedPatient(QString patientId, std::optional<QString> region) override
    {
        return m_storage->discardUnidentifiedPatient(std::move(patientId), std::move(region));
    }

private:
    // Static, taking the repository by value: coroutine parameters are copied into the frame, so
    // the repository stays alive across the suspension even if this adapter is destroyed first.
    static QCoro::Task<> touch(std::shared_ptr<FirebaseStorageRepository> storage, QString patientId)
    {
        QCoro::Task<firestore::DocumentReference> write = storage->updatePatient(patientId, firestore::Map());
        co_await std::move(write);
    }

    std::shared_ptr<FirebaseStorageRepository> m_storage;
};

// The holder element of the ports while it is in use, or none once it has been disposed (the
// scope is going away).
std::shared_ptr<Ref> live(const std::weak_ptr<Ref> &weak)
{
    std::shared_ptr<Ref> ref = weak.lock();
    // An element that still exists but is no longer mounted counts as gone, the same as one
    // already freed.
    return ref && ref->mounted() ? ref : nullptr;
}

// The task recorder service and its recording flag.
class RecorderPort final : public AiRecorder
{
public:
    // Only a weak reference is kept, so this port does not keep the element alive.
    explicit RecorderPort(Ref &ref)
        : m_ref(ref.weak_from_this())
    {
    }

    // service() runs when the call is made, not when the task is awaited, so a gone scope throws
    // at the call itself, before any task exists.
    QCoro::Task<QList<InputDevice>> getMicrophones() override { return service()->getMicrophones(); }
    QCoro::Task<> start(std::optional<InputDevice> device) override { return service()->start(std::move(device)); }
    QCoro::Task<std::optional<QString>> stop() override
    {
        const std::shared_ptr<Ref> ref = live(m_ref);
        // With the scope gone, stop answers an already finished none instead of throwing.
        if (!ref)
            return nothing();
        // The service is read again here instead of through service(), so this path never throws
        // std::runtime_error.
        return ref->read(mobileAudioRecordServiceProvider)->stop();
    }
    bool isRecording() override
    {
        const std::shared_ptr<Ref> ref = live(m_ref);
        // False when the scope is gone; otherwise the shared recording flag.
        return ref && ref->read(recordingStateProvider);
    }

private:
    // A coroutine that completes at once with none, so callers of stop still get a task to await.
    static QCoro::Task<std::optional<QString>> nothing() { co_return std::nullopt; }

    std::shared_ptr<MobileAudioRecordService> service() const
    {
        const std::shared_ptr<Ref> ref = live(m_ref);
        if (!ref)
            throw std::runtime_error("The task recorder is not available.");
        return ref->read(mobileAudioRecordServiceProvider);
    }

    std::weak_ptr<Ref> m_ref;
};

// The screenshot controller.
class ScreenPort final : public AiScreen
{
public:
    explicit ScreenPort(Ref &ref)
        : m_ref(ref.weak_from_this())
    {
    }

    QCoro::Task<std::optional<QByteArray>> takeScreenshot() override
    {
        const std::shared_ptr<Ref> ref = live(m_ref);
        if (!ref)
            return nothing();
        // The screenshot comes from the controller's notifier, read fresh at each call.
        return ref->notifier(screenshotControllerProvider).takeScreenshot();
    }

private:
    static QCoro::Task<std::optional<QByteArray>> nothing() { co_return std::nullopt; }

    std::weak_ptr<Ref> m_ref;
};

} // namespace

AiPipelinePorts makeAiPipelinePorts(Ref &ref)
{
    // One adapter object fills both the tasks and the patients slot.
    auto storage = std::make_shared<StoragePorts>(ref.watch(storageRepositoryProvider));
    // The values follow the order of AiPipelinePorts: tasks, patients, functions, recorder,
    // screen.
    return AiPipelinePorts{storage, storage, ref.watch(callableServiceProvider), std::make_shared<RecorderPort>(ref),
                           std::make_shared<ScreenPort>(ref)};
}

} // namespace kelvo
