/*
 * Ends a recording session in one of two ways: abandoning it (endSession), or stopping the
 * recorder and queuing its audio and screenshots as an AI task (stopAndQueue). Both public stops
 * first check m_stoppingSessions for the serial of the latest start and return if a stop of it
 * already runs; otherwise a StopInProgress marks that serial until the coroutine finishes.
 * stopAndQueue resolves the patient and name, stops the recorder, clears the placeholder and the
 * session id, then runs endSession for the shared cleanup. After that it waits for captures still
 * running, takes the session's screenshots and hands the built task to the task list notifier.
 */
#include "core/providers/ai_pipeline/ai_session_control.h"

#include "core/providers/ai_pipeline/state_error.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/device_id_provider.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

// The end of a session: abandoned (stopProcessing) or stopped and queued as an AI task
// (stopRecordingAndProcess).

namespace kelvo {

namespace {

// The task a stopped session queues (built outside the coroutines, whose compiler mishandles
// temporaries of conditional expressions across a suspension).
AITask sessionTask(const QString &taskId, const QString &patientId, const QString &patientName, bool onPlaceholder,
                   const std::optional<QString> &audioPath, const QList<QByteArray> &screenshots, const QString &deviceId)
{
    AITaskFields fields;
    fields.id = taskId;
    fields.patientId = patientId;
    fields.patientName = patientName;
    fields.createdAt = LocalDateTime::now();
    fields.deviceId = deviceId;
    fields.screenshots = screenshots;
    fields.audioPath = audioPath;
    // Without an audio path the task is stored already failed, with a message; with audio, a
    // placeholder patient makes it awaitingPatient and a known patient makes it pending.
    if (!audioPath) {
        fields.status = TaskStatus::error;
        fields.errorMessage = QStringLiteral("Failed to create audio.");
    } else {
        fields.status = onPlaceholder ? TaskStatus::awaitingPatient : TaskStatus::pending;
    }
    return AITask(fields);
}

QString sessionTaskId(const std::optional<QString> &sessionId)
{
    // A stop with no open session still gets a fresh, unique task id.
    return sessionId ? *sessionId : AiSessionControl::newSessionId();
}

} // namespace

bool AiSessionControl::stopIsRunning() const
{
    // Only the serial of the latest start counts: if the stop of session 3 still runs when session
    // 4 has started, a stop of session 4 goes ahead.
    if (!m_stoppingSessions.contains(m_sessionSerial))
        return false;
    consoleLog(QStringLiteral("[CF] A stop is already running; press ignored."));
    return true;
}

QCoro::Task<> AiSessionControl::stopProcessing()
{
    // Holds this object alive across the suspensions below, even if its owner lets go of it
    // meanwhile.
    const auto self = shared_from_this();
    if (stopIsRunning())
        co_return;
    // Registered after the check and removed by the destructor when the coroutine ends or throws,
    // so a second press during the awaited stop finds the serial and returns.
    const StopInProgress stopping(m_stoppingSessions, m_sessionSerial);
    QCoro::Task<> ended = endSession();
    co_await std::move(ended);
}

QCoro::Task<> AiSessionControl::stopRecordingAndProcess()
{
    const auto self = shared_from_this();
    if (stopIsRunning())
        co_return;
    const StopInProgress stopping(m_stoppingSessions, m_sessionSerial);
    QCoro::Task<> queued = stopAndQueue();
    co_await std::move(queued);
}

QCoro::Task<> AiSessionControl::endSession()
{
    const auto self = shared_from_this();
    consoleLog(QStringLiteral("[CF]:[AI stopProcessing] Started."));
    // An abandoned session's screenshots go with it (a stop that queues it has taken them out).
    if (m_currentSessionId)
        m_sessionScreenshots.remove(*m_currentSessionId);
    // Reset before any suspension, so anything running meanwhile finds no open session.
    m_currentSessionId.reset();
    m_scope.ref().notifier(aISelectedPatientIdProvider).clearPatientId();
    // std::exchange takes and clears the placeholder in one step, so it is discarded at most once
    // even if another path reaches here during a suspension.
    const std::optional<QString> placeholder = std::exchange(m_placeholderPatientId, std::nullopt);
    if (placeholder) {
        // Runs detached: the abandon does not wait for the placeholder to be discarded.
        runDetached(discardPlaceholder(*placeholder));
        go(QStringLiteral("/0"));
    }
    setPending(false);
    // Leaves the start screen if still on it; the route is matched by substring.
    if (const std::optional<QString> path = currentPath(); path && path->contains(QLatin1String("startAi")))
        go(QStringLiteral("/0"));
    // Asks the recorder port rather than the recording flag, so the recorder is stopped whenever
    // it actually runs.
    if (m_scope.ports().recorder->isRecording()) {
        consoleLog(QStringLiteral("[AI stopProcessing] Stop recording running as state of recording provider is: true"));
        co_await stopRecording();
    }
    consoleLog(QStringLiteral("[CF]:[AI stopProcessing] Completed."));
}

QCoro::Task<> AiSessionControl::stopAndQueue()
{
    const auto self = shared_from_this();
    const std::optional<QString> patientId = selectedPatientId();
    // With no selected patient nothing is queued; only the recorder is stopped and its audio path
    // dropped.
    if (!patientId) {
        consoleLog(QStringLiteral("[CF] Error: No patient selected."));
        co_await stopRecording();
        co_return;
    }
    // The task id is the session id, which is also the key of the session's screenshots and
    // captures below.
    const QString taskId = sessionTaskId(m_currentSessionId);
    // The task counts as unassigned only if the selected patient is still the placeholder created
    // for this session; selecting a real patient meanwhile makes it a normal pending task.
    const bool onPlaceholder = m_placeholderPatientId && *m_placeholderPatientId == *patientId;
    QString patientName = QStringLiteral("Unidentified patient");
    if (!onPlaceholder) {
        const AiPipelinePorts ports = m_scope.ports();
        const Patient patient = co_await ports.patients->getPatientData(*patientId);
        patientName = patient.name();
    }
    const std::optional<QString> audioPath = co_await stopRecording();
    // Clearing the placeholder and session id before endSession keeps it from discarding the
    // placeholder the task now points at and from removing the session's screenshots.
    m_placeholderPatientId.reset();
    // Ended without dropping its screenshots: they go with its task.
    m_currentSessionId.reset();
    co_await endSession();
    // endSession navigates home only when it discards a placeholder, which it no longer sees, so
    // the route is set here.
    if (onPlaceholder)
        go(QStringLiteral("/0"));
    // An unassigned session without audio is not queued at all: its screenshots and placeholder
    // patient are removed.
    if (onPlaceholder && !audioPath) {
        m_scope.showSnackBar(QStringLiteral("Failed to create audio."));
        m_sessionScreenshots.remove(taskId);
        co_await discardPlaceholder(*patientId);
        co_return;
    }
    // A screenshot whose capture began in the session, before its stop, still goes with its task.
    QCoro::Task<> captured = capturesEnded(taskId);
    co_await std::move(captured);
    // take() removes the list, so a screenshot that finishes later finds no session and is
    // dropped.
    const QList<QByteArray> screenshots = m_sessionScreenshots.take(taskId);
    const AITask task = sessionTask(taskId, *patientId, patientName, onPlaceholder, audioPath, screenshots,
                                    m_scope.ref().read(deviceIdProvider));
    // The failure text is kept outside the handler because co_await may not appear inside a catch
    // block.
    QString failure;
    try {
        AiTasks &tasks = m_scope.ref().notifier(aiTasksProvider);
        co_await tasks.addTask(task);
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    consoleLog(QStringLiteral("[CF] Failed to create task ") + taskId + QStringLiteral(": ") + failure);
    m_scope.showSnackBar(QStringLiteral("Failed to queue AI task."));
    // Only a placeholder is discarded; a real patient's record stays.
    if (onPlaceholder)
        co_await discardPlaceholder(*patientId);
}

} // namespace kelvo
