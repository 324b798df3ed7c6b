#pragma once

#include "core/models/ai_task.h"
#include "core/models/patient.h"
#include "core/models/task_status.h"
#include "platform/async/stream.h"
#include "platform/audio/input_device.h"
#include "platform/state/state.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kelvo {

// What the AI pipeline and its task holders need from the rest of the system: the task and
// patient documents, the cloud functions, the task recorder and the screen. The real ports
// go to the storage repository, the callable service and the recording holders; tests put
// fakes in their place through aiPipelinePortsProvider.
class AiPipelinePorts
{
public:
    virtual ~AiPipelinePorts() = default;

    // Storage (failures pass to the caller unless said otherwise).
    virtual Stream<QList<AITask>> watchTasks(const QString &uid) = 0;
    virtual QCoro::Task<> createTask(QString taskId, QString patientId, QString patientName, TaskStatus status,
                                     QString deviceId, std::optional<QString> errorMessage) = 0;
    virtual QCoro::Task<bool> transitionTask(QString patientId, QString taskId, QList<TaskStatus> allowed,
                                             TaskStatus newStatus, std::optional<QString> errorMessage) = 0;
    virtual QCoro::Task<> discontinueTask(QString patientId, QString taskId) = 0;
    // Merges a fresh server updatedAt into the patient (moves it to the top of the list).
    virtual QCoro::Task<> touchPatient(QString patientId) = 0;
    // Never fails: Patient::empty() when it cannot be read.
    virtual QCoro::Task<Patient> getPatientData(QString patientId) = 0;
    virtual QCoro::Task<QString> createUnidentifiedPatient() = 0;
    virtual QCoro::Task<> discardUnidentifiedPatient(QString patientId, std::optional<QString> region) = 0;

    // Cloud functions, in a region text ("us" is sent as "us-central1").
    virtual QCoro::Task<QVariantMap> callFunction(QString name, QVariantMap data, QString region) = 0;
    // The same with a request body already written as JSON ({"data": ...}).
    virtual QCoro::Task<QVariantMap> callFunctionWithBody(QString name, QByteArray body, QString region) = 0;

    // The task recorder and the screen.
    virtual QCoro::Task<QList<InputDevice>> getMicrophones() = 0;
    // May return without recording (no permission); fails when the recorder cannot start.
    virtual QCoro::Task<> startRecorder(std::optional<InputDevice> device) = 0;
    // The path of a non-empty recording, or none; never fails.
    virtual QCoro::Task<std::optional<QString>> stopRecorder() = 0;
    // Whether the task recorder records right now.
    virtual bool recorderIsRecording() = 0;
    // The screen's image bytes (possibly empty), or none when nothing could be captured.
    virtual QCoro::Task<std::optional<QByteArray>> takeScreenshot() = 0;
};

// The ports over the storage repository and the callable service, for the scope of `ref`.
std::shared_ptr<AiPipelinePorts> makeAiPipelinePorts(Ref &ref);

inline const auto aiPipelinePortsProvider =
    Provider<std::shared_ptr<AiPipelinePorts>>::keepAlive([](Ref &ref) { return makeAiPipelinePorts(ref); });

} // namespace kelvo
