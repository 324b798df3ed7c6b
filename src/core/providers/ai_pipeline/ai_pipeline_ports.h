#pragma once

#include "core/models/ai_task.h"
#include "core/models/patient.h"
#include "core/models/task_status.h"
#include "core/services/firebase_callable_service.h"
#include "platform/async/stream.h"
#include "platform/audio/input_device.h"
#include "platform/state/state.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kelvo {

// What the AI pipeline and its task holders need from the rest of the system, one narrow port
// per neighbour. The real ports go to the storage repository, the callable service, the task
// recorder service and the screenshot controller; tests put fakes in their place through
// aiPipelinePortsProvider. Failures pass to the caller unless said otherwise.

// The task documents.
class AiTaskStore
{
public:
    virtual ~AiTaskStore() = default;
    virtual Stream<QList<AITask>> watchTasks(const QString &uid) = 0;
    virtual QCoro::Task<> createTask(QString taskId, QString patientId, QString patientName, TaskStatus status,
                                     QString deviceId, std::optional<QString> errorMessage) = 0;
    virtual QCoro::Task<bool> transitionTask(QString patientId, QString taskId, QList<TaskStatus> allowed,
                                             TaskStatus newStatus, std::optional<QString> errorMessage) = 0;
    virtual QCoro::Task<> discontinueTask(QString patientId, QString taskId) = 0;
};

// The patients of a session.
class AiPatientStore
{
public:
    virtual ~AiPatientStore() = default;
    // Merges a fresh server updatedAt into the patient (moves it to the top of the list).
    virtual QCoro::Task<> touchPatient(QString patientId) = 0;
    // Never fails: Patient::empty() when it cannot be read.
    virtual QCoro::Task<Patient> getPatientData(QString patientId) = 0;
    virtual QCoro::Task<QString> createUnidentifiedPatient() = 0;
    virtual QCoro::Task<> discardUnidentifiedPatient(QString patientId, std::optional<QString> region) = 0;
};

// The task recorder.
class AiRecorder
{
public:
    virtual ~AiRecorder() = default;
    virtual QCoro::Task<QList<InputDevice>> getMicrophones() = 0;
    // May return without recording (no permission); fails when the recorder cannot start.
    virtual QCoro::Task<> start(std::optional<InputDevice> device) = 0;
    // The path of a non-empty recording, or none; never fails.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // Whether the task recorder records right now.
    virtual bool isRecording() = 0;
};

// The screen.
class AiScreen
{
public:
    virtual ~AiScreen() = default;
    // The screen's image bytes (possibly empty), or none when nothing could be captured.
    virtual QCoro::Task<std::optional<QByteArray>> takeScreenshot() = 0;
};

struct AiPipelinePorts
{
    std::shared_ptr<AiTaskStore> tasks;
    std::shared_ptr<AiPatientStore> patients;
    // The cloud functions, in a region text ("us" is sent as "us-central1").
    std::shared_ptr<FirebaseCallableService> functions;
    std::shared_ptr<AiRecorder> recorder;
    std::shared_ptr<AiScreen> screen;

    friend bool operator==(const AiPipelinePorts &, const AiPipelinePorts &) = default;
};

// The real ports of the scope of `ref`.
AiPipelinePorts makeAiPipelinePorts(Ref &ref);

inline const auto aiPipelinePortsProvider = Provider<AiPipelinePorts>::keepAlive(makeAiPipelinePorts);

} // namespace kelvo
