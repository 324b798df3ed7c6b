#pragma once

#include "core/providers/ai_pipeline/ai_pipeline_scope.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kelvo {

// The half of the AI pipeline that the physician drives: recording sessions. A session records
// the room, collects screenshots and runs on one patient (chosen, identified from the first
// screenshot, or a new placeholder patient); its stop queues it as an AI task, or abandons it.
// The flags aiIsRecordingProvider and aiIsPendingProvider guard the starts; while a stop runs (the
// recorder stopping, the task being written), every further stop, from whichever key, button or
// menu, is ignored with a console line, so that it cannot find the audio gone and overwrite or
// cancel what the first stop queues. Every operation catches what its steps throw and yields no
// failure.
class AiSessionControl final : public std::enable_shared_from_this<AiSessionControl>
{
public:
    explicit AiSessionControl(Ref &ref);

    QCoro::Task<> handlePositiveButtonPress();
    QCoro::Task<> handleNegativeButtonPress();
    QCoro::Task<> initialPress();
    QCoro::Task<> sendScreenshot();
    QCoro::Task<> startSelectedPatient(QString patientId);
    QCoro::Task<> startUnassigned();
    QCoro::Task<> stopProcessing();
    QCoro::Task<> stopRecordingAndProcess();
    QCoro::Task<> identifyPatientOnly();
    QCoro::Task<> identifyOrAddFocusedPatient(QByteArray screenshot);
    bool isRecording() const;
    bool isPending() const;

    const std::optional<QString> &currentSessionId() const { return m_currentSessionId; }

    // A new session id: a version-4 UUID.
    static QString newSessionId();

private:
    // Marks a stop as running for as long as it lives.
    class StopInProgress
    {
    public:
        explicit StopInProgress(bool &flag) : m_flag(flag) { m_flag = true; }
        ~StopInProgress() { m_flag = false; }
        StopInProgress(const StopInProgress &) = delete;
        StopInProgress &operator=(const StopInProgress &) = delete;

    private:
        bool &m_flag;
    };

    // True, after printing that the press is ignored, while a stop runs.
    bool stopIsRunning() const;
    // The session abandoned (the body of stopProcessing, also where a start fails).
    QCoro::Task<> endSession();
    // The session stopped and queued as a task (the body of stopRecordingAndProcess).
    QCoro::Task<> stopAndQueue();
    QCoro::Task<> startRecording();
    QCoro::Task<> startRecorderOnce();
    QCoro::Task<std::optional<QString>> stopRecording();
    QCoro::Task<bool> beginUnassignedSession();
    QCoro::Task<> discardPlaceholder(QString patientId);
    // Opens a session: a new id with an empty list of screenshots.
    void openSession();
    // Appends the screenshot to the session `sessionId` while it is still open.
    void keepScreenshot(const QString &sessionId, const QByteArray &screenshot);
    void go(const QString &path) const;
    std::optional<QString> currentPath() const;
    // The guard of the starts and of identifying: while recording, `whileRecording` is shown;
    // while a start or identification is pending, "System is busy.". True when turned away.
    bool turnedAway(const QString &whileRecording) const;
    void setRecording(bool value) const;
    void setPending(bool value) const;
    void selectPatient(const QString &patientId) const;
    std::optional<QString> selectedPatientId() const;

    AiPipelineScope m_scope;
    std::optional<QString> m_currentSessionId;
    std::optional<QString> m_placeholderPatientId;
    QHash<QString, QList<QByteArray>> m_sessionScreenshots;
    bool m_stopping = false;
};

} // namespace kelvo
