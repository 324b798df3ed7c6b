#pragma once

#include "core/providers/ai_pipeline/ai_repository.h"
#include "core/providers/ai_pipeline/ai_session_control.h"
#include "core/providers/ai_pipeline/ai_task_queue.h"
#include "platform/state/state.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

// The AI pipeline over the cloud functions: the recording sessions (AiSessionControl) and the
// task queue with its task actions (AiTaskQueue). It lives in the state layer: both halves read
// the other holders through the element of aiRepositoryProvider and reach storage, functions,
// recorder and screen through the narrow ports of aiPipelinePortsProvider. Everything runs on
// the UI thread.
class CloudFunctionsAIRepository final : public AIRepository
{
public:
    // `ref` is the repository holder's own element; start() then starts the queue.
    explicit CloudFunctionsAIRepository(Ref &ref);
    // Listens to the task list (reconciling at once and on every change).
    void start(Ref &ref) { m_queue->start(ref); }

    QCoro::Task<> handlePositiveButtonPress() override { return m_sessions->handlePositiveButtonPress(); }
    QCoro::Task<> handleNegativeButtonPress() override { return m_sessions->handleNegativeButtonPress(); }
    QCoro::Task<> initialPress() override { return m_sessions->initialPress(); }
    QCoro::Task<> sendScreenshot() override { return m_sessions->sendScreenshot(); }
    QCoro::Task<> startSelectedPatient(QString patientId) override { return m_sessions->startSelectedPatient(std::move(patientId)); }
    QCoro::Task<> startUnassigned() override { return m_sessions->startUnassigned(); }
    QCoro::Task<> stopProcessing() override { return m_sessions->stopProcessing(); }
    QCoro::Task<> stopRecordingAndProcess() override { return m_sessions->stopRecordingAndProcess(); }
    QCoro::Task<> identifyPatientOnly() override { return m_sessions->identifyPatientOnly(); }
    QCoro::Task<> identifyOrAddFocusedPatient(QByteArray screenshot) override
    {
        return m_sessions->identifyOrAddFocusedPatient(std::move(screenshot));
    }
    QCoro::Task<> retryTask(QString taskId) override { return m_queue->retryTask(std::move(taskId)); }
    QCoro::Task<bool> identifyUnassignedTask(QString taskId) override { return m_queue->identifyUnassignedTask(std::move(taskId)); }
    // Nothing to do after a note section was saved.
    QCoro::Task<> onSectionSaved() override;
    bool isRecording() const override { return m_sessions->isRecording(); }
    bool isPending() const override { return m_sessions->isPending(); }

    const QSet<QString> &inFlightTaskIds() const { return m_queue->inFlightTaskIds(); }
    const std::optional<QString> &currentSessionId() const { return m_sessions->currentSessionId(); }

private:
    std::shared_ptr<AiSessionControl> m_sessions;
    std::shared_ptr<AiTaskQueue> m_queue;
};

} // namespace kelvo
