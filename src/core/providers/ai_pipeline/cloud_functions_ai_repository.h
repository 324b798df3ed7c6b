#pragma once

#include "core/models/ai_task.h"
#include "core/providers/ai_pipeline/ai_repository.h"
#include "platform/state/state.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

class AiPipelinePorts;

// The AI pipeline over the cloud functions. It works the task queue: for every patient it
// sends the oldest open task to processAiTaskV2 when this machine recorded it, and marks this
// machine's tasks left in processing as interrupted. It also runs the recording sessions.
// Everything runs on the UI thread; the flags aiIsRecording and aiIsPending are the only guards.
class CloudFunctionsAIRepository final : public AIRepository,
                                         public std::enable_shared_from_this<CloudFunctionsAIRepository>
{
public:
    // How long a task id stays in flight after its attempt ended.
    static constexpr std::chrono::seconds releaseDelay{3};
    // The longest failure text stored on a task, in UTF-16 code units.
    static constexpr qsizetype maxStoredErrorLength = 500;

    // `ref` is the repository holder's own; the object must then be started with start().
    explicit CloudFunctionsAIRepository(Ref &ref);
    // Listens to the task list (reconciling at once and on every change).
    void start(Ref &ref);

    QCoro::Task<> handlePositiveButtonPress() override;
    QCoro::Task<> handleNegativeButtonPress() override;
    QCoro::Task<> initialPress() override;
    QCoro::Task<> sendScreenshot() override;
    QCoro::Task<> startSelectedPatient(QString patientId) override;
    QCoro::Task<> startUnassigned() override;
    QCoro::Task<> stopProcessing() override;
    QCoro::Task<> stopRecordingAndProcess() override;
    QCoro::Task<> identifyPatientOnly() override;
    QCoro::Task<> identifyOrAddFocusedPatient(QByteArray screenshot) override;
    QCoro::Task<> retryTask(QString taskId) override;
    QCoro::Task<bool> identifyUnassignedTask(QString taskId) override;
    QCoro::Task<> onSectionSaved() override;
    bool isRecording() const override;
    bool isPending() const override;

    const QSet<QString> &inFlightTaskIds() const { return m_inFlightTaskIds; }
    const std::optional<QString> &currentSessionId() const { return m_currentSessionId; }

private:
    // Task queue.
    void reconcile(const QList<AITask> &tasks);
    QCoro::Task<> processTask(AITask task);
    QCoro::Task<> markInterrupted(AITask task);
    QCoro::Task<> sendTask(AITask task);
    void release(const QString &taskId);

    // Sessions.
    QCoro::Task<> startRecording();
    QCoro::Task<std::optional<QString>> stopRecording();
    QCoro::Task<bool> beginUnassignedSession();
    QCoro::Task<> discardPlaceholder(QString patientId);
    QCoro::Task<> startRecorderOnce();
    void openSession();
    void go(const QString &path) const;
    std::optional<QString> currentPath() const;
    void showSnackBar(const QString &message, std::chrono::milliseconds duration = std::chrono::seconds(3)) const;
    // The guard of the starts and of identifying: while recording, `whileRecording` is shown;
    // while a start or identification is pending, "System is busy.". True when turned away.
    bool turnedAway(const QString &whileRecording) const;
    void setRecording(bool value) const;
    void setPending(bool value) const;
    std::optional<QString> selectedPatientId() const;
    QString region() const;
    std::shared_ptr<AiPipelinePorts> ports() const;
    Ref &scopeRef() const;
    bool alive() const;

    std::weak_ptr<Ref> m_ref;
    QSet<QString> m_inFlightTaskIds;
    std::optional<QString> m_currentSessionId;
    std::optional<QString> m_placeholderPatientId;
    QHash<QString, QList<QByteArray>> m_sessionScreenshots;
};

} // namespace kelvo
