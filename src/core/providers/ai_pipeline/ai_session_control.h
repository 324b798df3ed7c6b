#pragma once

#include "core/providers/ai_pipeline/ai_pipeline_scope.h"
#include "platform/async/one_shot_event.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace kelvo {

// The half of the AI pipeline that the physician drives: recording sessions. A session records
// the room, collects screenshots and runs on one patient (chosen, identified from the first
// screenshot, or a new placeholder patient); its stop queues it as an AI task, or abandons it.
// The flags aiIsRecordingProvider and aiIsPendingProvider guard the starts. While a stop of a
// session runs (the recorder stopping, the task being written), every further stop of that same
// session, from whichever key, button or menu, is ignored with a console line, so that it cannot
// find the audio gone and overwrite or cancel what the first stop queues; a session started
// meanwhile is stopped as usual. A screenshot belongs to the session current when its capture
// began: a stop waits (briefly) for its session's captures, so that they go with its task.
// Every operation catches what its steps throw and yields no failure.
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

    // How long a stop waits for the screenshots still being captured in its session.
    static constexpr std::chrono::seconds captureWait{5};

private:
    // Marks a stop of the session `serial` as running for as long as it lives.
    class StopInProgress
    {
    public:
        StopInProgress(QSet<quint64> &stopping, quint64 serial)
            : m_stopping(stopping)
            , m_serial(serial)
        {
            m_stopping.insert(m_serial);
        }
        ~StopInProgress() { m_stopping.remove(m_serial); }
        StopInProgress(const StopInProgress &) = delete;
        StopInProgress &operator=(const StopInProgress &) = delete;

    private:
        QSet<quint64> &m_stopping;
        quint64 m_serial;
    };

    // The screenshots being captured for one session, and what fires when the last one ends.
    struct Captures
    {
        int running = 0;
        std::shared_ptr<OneShotEvent> ended;
    };

    // True, after printing that the press is ignored, while a stop of the current session runs.
    bool stopIsRunning() const;
    // A start begins: from now on a stop acts on the new session.
    void beginStart();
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
    // Appends the screenshot to the list of the session `sessionId`; once that list is gone (the
    // session was abandoned, or its task was made) the screenshot is dropped with a console line.
    void keepScreenshot(const QString &sessionId, const QByteArray &screenshot);
    void captureStarted(const QString &sessionId);
    void captureEnded(const QString &sessionId);
    // Waits until no screenshot of the session is being captured, at most captureWait.
    QCoro::Task<> capturesEnded(QString sessionId);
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
    QHash<QString, Captures> m_captures;
    // Counts the starts: a stop acts on the session of the latest start.
    quint64 m_sessionSerial = 0;
    // The sessions whose stop runs.
    QSet<quint64> m_stoppingSessions;
};

} // namespace kelvo
