/*
 * Runs recording sessions on CloudFunctionsAIRepository: starts from a press, a chosen patient or
 * unassigned, extra screenshots, identification, and the two stops. The state is split between the
 * aiIsRecording, aiIsPending and selected-patient providers and the members m_currentSessionId,
 * m_placeholderPatientId and m_sessionScreenshots, which keys each session's screenshots by its
 * id. A start stops any earlier recorder, sets pending, starts recording, opens a session and
 * files its first screenshot. A stop either abandons the session (stopProcessing) or turns it into
 * a task for aiTasksProvider (stopRecordingAndProcess). Failures end as console lines and
 * snackbars rather than exceptions, except where stopRecording rethrows.
 */
#include "core/providers/ai_pipeline/cloud_functions_ai_repository.h"

#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/device_id_provider.h"
#include "core/providers/local_settings.h"
#include "core/providers/note_preferences.h"
#include "core/providers/navigation_service_provider.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/ai_pipeline/ai_pipeline_ports.h"
#include "core/repositories/document_ids.h"
#include "core/providers/ai_pipeline/state_error.h"
#include "core/services/cloud_function_requests.h"
#include "platform/async/clock.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QUuid>

namespace kelvo {

namespace {

QString newUuid()
{
    // The id is the UUID text without braces; it names both the session and the task made from it.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The patient an identify answer names, when it names one that can be a document.
std::optional<QString> identifiedPatient(const QVariantMap &answer)
{
    const cloud_functions::IdentifyAnswer identify = cloud_functions::readIdentifyAnswer(answer);
    // An answer naming no patient, or an id that cannot be a document id, counts as not
    // identified.
    if (!identify.hasPatient() || !isDocumentId(*identify.patientId))
        return std::nullopt;
    return identify.patientId;
}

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
    // Without audio the task is stored failed with a message; with audio a placeholder makes it
    // awaitingPatient, a known patient pending.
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
    // A stop with no open session still gets a fresh id.
    return sessionId ? *sessionId : newUuid();
}

} // namespace

// Helpers ------------------------------------------------------------------------------------

void CloudFunctionsAIRepository::go(const QString &path) const
{
    // Without a navigation service the route stays as it is.
    if (NavigationService *navigation = scopeRef().read(navigationServiceProvider))
        navigation->go(path);
}

std::optional<QString> CloudFunctionsAIRepository::currentPath() const
{
    if (NavigationService *navigation = scopeRef().read(navigationServiceProvider))
        return navigation->currentPath();
    return std::nullopt;
}

void CloudFunctionsAIRepository::showSnackBar(const QString &message, std::chrono::milliseconds duration) const
{
    scopeRef().read(snackbarMessageProvider)->setMessage(message, duration);
}

void CloudFunctionsAIRepository::setRecording(bool value) const
{
    scopeRef().notifier(aiIsRecordingProvider).set(value);
}

void CloudFunctionsAIRepository::setPending(bool value) const
{
    scopeRef().notifier(aiIsPendingProvider).set(value);
}

std::optional<QString> CloudFunctionsAIRepository::selectedPatientId() const
{
    return scopeRef().read(aISelectedPatientIdProvider);
}

bool CloudFunctionsAIRepository::isRecording() const
{
    return scopeRef().read(aiIsRecordingProvider);
}

bool CloudFunctionsAIRepository::isPending() const
{
    return scopeRef().read(aiIsPendingProvider);
}

bool CloudFunctionsAIRepository::turnedAway(const QString &whileRecording) const
{
    // Recording is checked first, so while recording the caller's message is shown rather than
    // "System is busy.".
    if (isRecording()) {
        showSnackBar(whileRecording);
        return true;
    }
    if (isPending()) {
        showSnackBar(QStringLiteral("System is busy."));
        return true;
    }
    return false;
}

void CloudFunctionsAIRepository::openSession()
{
    // The empty list is inserted at once, so later screenshots of the session find it by id.
    m_currentSessionId = newUuid();
    m_sessionScreenshots.insert(*m_currentSessionId, {});
}

// Recording ----------------------------------------------------------------------------------

QCoro::Task<> CloudFunctionsAIRepository::startRecorderOnce()
{
    const auto self = shared_from_this();
    const std::optional<QString> selected = scopeRef().read(selectedMicrophoneIdProvider);
    const std::shared_ptr<AiPipelinePorts> ports = this->ports();
    const QList<InputDevice> devices = co_await ports->getMicrophones();
    std::optional<InputDevice> device;
    // The first microphone is the default; the selected one is used when it is listed. With no
    // microphones the recorder is started with no device.
    if (!devices.isEmpty()) {
        device = devices.first();
        for (const InputDevice &candidate : devices) {
            if (selected && candidate.id == *selected) {
                device = candidate;
                break;
            }
        }
    }
    co_await ports->startRecorder(device);
}

QCoro::Task<> CloudFunctionsAIRepository::startRecording()
{
    const auto self = shared_from_this();
    // The flag is set before the attempt, so the guards turn other starts away while the recorder
    // starts.
    setRecording(true);
    consoleLog(QStringLiteral("[CF] Starting recording."));
    QString failure;
    try {
        co_await startRecorderOnce();
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    consoleLog(QStringLiteral("[CF] First attempt to start recording failed: ") + failure + QStringLiteral(", retrying..."));
    // One retry after 500 ms.
    co_await Clock::instance().sleep(std::chrono::milliseconds(500));
    try {
        co_await startRecorderOnce();
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // After two failures the flag is cleared and a snackbar shown; nothing is thrown, so the
    // caller goes on with its next step.
    setRecording(false);
    showSnackBar(QStringLiteral("Error: Failed to start recording."));
    consoleLog(QStringLiteral("[CF] Failed to start recording: ") + failure);
}

QCoro::Task<std::optional<QString>> CloudFunctionsAIRepository::stopRecording()
{
    const auto self = shared_from_this();
    std::optional<QString> path;
    try {
        const std::shared_ptr<AiPipelinePorts> ports = this->ports();
        // The flag is cleared on success and on failure; a failure is rethrown to the caller, and
        // a missing path is passed on as nullopt.
        path = co_await ports->stopRecorder();
    } catch (...) {
        setRecording(false);
        throw;
    }
    consoleLog(QStringLiteral("[CF] Recording stopped"));
    setRecording(false);
    co_return path;
}

// Placeholder patients -----------------------------------------------------------------------

QCoro::Task<bool> CloudFunctionsAIRepository::beginUnassignedSession()
{
    const auto self = shared_from_this();
    try {
        const std::shared_ptr<AiPipelinePorts> ports = this->ports();
        // The new placeholder becomes the selected patient, so the stop treats the session as
        // unassigned.
        const QString id = co_await ports->createUnidentifiedPatient();
        m_placeholderPatientId = id;
        scopeRef().notifier(aISelectedPatientIdProvider).setPatientId(id);
        co_return true;
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] failed to create unidentified patient: ") + failureText(error));
    }
    co_return false;
}

QCoro::Task<> CloudFunctionsAIRepository::discardPlaceholder(QString patientId)
{
    const auto self = shared_from_this();
    // A failure to discard is only logged.
    try {
        const std::shared_ptr<AiPipelinePorts> ports = this->ports();
        const std::optional<QString> region = this->region();
        co_await ports->discardUnidentifiedPatient(patientId, region);
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] failed to discard placeholder ") + patientId + QStringLiteral(": ")
                   + failureText(error));
    }
}

// Presses ------------------------------------------------------------------------------------

QCoro::Task<> CloudFunctionsAIRepository::handlePositiveButtonPress()
{
    const auto self = shared_from_this();
    // While recording, the positive button adds a screenshot; otherwise it starts a session.
    if (isRecording())
        co_await sendScreenshot();
    else
        co_await initialPress();
}

QCoro::Task<> CloudFunctionsAIRepository::handleNegativeButtonPress()
{
    const auto self = shared_from_this();
    // While recording, the negative button stops and queues; otherwise it abandons the session.
    if (isRecording())
        co_await stopRecordingAndProcess();
    else
        co_await stopProcessing();
}

QCoro::Task<> CloudFunctionsAIRepository::initialPress()
{
    const auto self = shared_from_this();
    const std::shared_ptr<AiPipelinePorts> ports = this->ports();
    // Stops any recorder still running first; this start has no guard against a session in
    // progress.
    co_await stopRecording();
    setPending(true);
    go(QStringLiteral("/startAi"));
    co_await startRecording();
    // Waits one second before capturing the screen.
    co_await Clock::instance().sleep(std::chrono::seconds(1));
    const std::optional<QByteArray> screenshot = co_await ports->takeScreenshot();
    if (!screenshot) {
        showSnackBar(QStringLiteral("Failed to capture screenshot."));
        co_await stopProcessing();
        co_return;
    }
    // Identification may set the selected patient; if it does not, a placeholder is created below.
    co_await identifyOrAddFocusedPatient(*screenshot);
    if (!selectedPatientId()) {
        if (!co_await beginUnassignedSession()) {
            showSnackBar(QStringLiteral("No patient identified from screenshot."));
            co_await stopProcessing();
            co_return;
        }
        const std::optional<QString> selected = selectedPatientId();
        showSnackBar(QStringLiteral("Patient not identified. Recording continues; assign a patient to the task afterwards."),
                     std::chrono::seconds(5));
        // The placeholder creation can succeed and still leave no selected patient; then the
        // session is abandoned.
        if (!selected) {
            co_await stopProcessing();
            co_return;
        }
    }
    // The session opens only after a patient is known, and the identifying screenshot is put first
    // in its list.
    openSession();
    m_sessionScreenshots[*m_currentSessionId].prepend(*screenshot);
    setPending(false);
}

QCoro::Task<> CloudFunctionsAIRepository::identifyOrAddFocusedPatient(QByteArray screenshot)
{
    const auto self = shared_from_this();
    try {
        const QString region = this->region();
        const std::shared_ptr<AiPipelinePorts> ports = this->ports();
        const QVariantMap data = cloud_functions::identifyData(screenshot, region);
        const QVariantMap answer = co_await ports->callFunction(cloud_functions::identifyPatient, data, region);
        const std::optional<QString> patientId = identifiedPatient(answer);
        if (patientId) {
            consoleLog(QStringLiteral("[CF] Patient identified: ") + *patientId);
            scopeRef().notifier(aISelectedPatientIdProvider).setPatientId(*patientId);
        } else {
            consoleLog(QStringLiteral("[CF] Patient could not be identified from screenshot."));
        }
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] identifyPatient error: ") + failureText(error));
    }
}

QCoro::Task<> CloudFunctionsAIRepository::sendScreenshot()
{
    const auto self = shared_from_this();
    const std::shared_ptr<AiPipelinePorts> ports = this->ports();
    // Does nothing without both a selected patient and an open session.
    if (!selectedPatientId() || !m_currentSessionId)
        co_return;
    setPending(true);
    const std::optional<QByteArray> screenshot = co_await ports->takeScreenshot();
    if (!screenshot)
        consoleLog(QStringLiteral("[CF] Failed to capture screenshot."));
    else if (m_currentSessionId)
        m_sessionScreenshots[*m_currentSessionId].append(*screenshot);
    setPending(false);
}

QCoro::Task<> CloudFunctionsAIRepository::startSelectedPatient(QString patientId)
{
    const auto self = shared_from_this();
    const std::shared_ptr<AiPipelinePorts> ports = this->ports();
    if (turnedAway(QStringLiteral("Cannot start recording while recording is in progress.")))
        co_return;
    co_await stopRecording();
    setPending(true);
    go(QStringLiteral("/") + patientId);
    scopeRef().notifier(aISelectedPatientIdProvider).setPatientId(patientId);
    co_await startRecording();
    openSession();
    // The id is kept so the first screenshot goes only to this session; if a stop removed it
    // during the capture, the screenshot is dropped.
    const QString sessionId = *m_currentSessionId;
    const std::optional<QByteArray> screenshot = co_await ports->takeScreenshot();
    if (!screenshot) {
        showSnackBar(QStringLiteral("Failed to capture screenshot."));
        co_await stopProcessing();
        co_return;
    }
    if (m_sessionScreenshots.contains(sessionId))
        m_sessionScreenshots[sessionId].append(*screenshot);
    setPending(false);
}

QCoro::Task<> CloudFunctionsAIRepository::startUnassigned()
{
    const auto self = shared_from_this();
    const std::shared_ptr<AiPipelinePorts> ports = this->ports();
    if (turnedAway(QStringLiteral("Cannot start recording while recording is in progress.")))
        co_return;
    co_await stopRecording();
    setPending(true);
    // When no placeholder can be made the recorder is not started; pending is still cleared at the
    // end.
    if (!co_await beginUnassignedSession()) {
        showSnackBar(QStringLiteral("Failed to start an unassigned task."));
    } else {
        co_await startRecording();
        openSession();
        const QString sessionId = *m_currentSessionId;
        const std::optional<QByteArray> screenshot = co_await ports->takeScreenshot();
        if (!screenshot)
            showSnackBar(QStringLiteral("Failed to capture screenshot."));
        else if (m_sessionScreenshots.contains(sessionId))
            m_sessionScreenshots[sessionId].append(*screenshot);
    }
    setPending(false);
}

QCoro::Task<> CloudFunctionsAIRepository::identifyPatientOnly()
{
    const auto self = shared_from_this();
    const std::shared_ptr<AiPipelinePorts> ports = this->ports();
    if (turnedAway(QStringLiteral("Cannot identify patient while recording is in progress.")))
        co_return;
    setPending(true);
    showSnackBar(QStringLiteral("Identifying patient from screen..."));
    try {
        const std::optional<QByteArray> screenshot = co_await ports->takeScreenshot();
        // An empty capture counts as a failed one.
        if (!screenshot || screenshot->isEmpty()) {
            consoleLog(QStringLiteral("[CF] Failed to capture screenshot for identification."));
            showSnackBar(QStringLiteral("Failed to capture screenshot."));
        } else {
            const QString region = this->region();
            const QVariantMap data = cloud_functions::identifyData(*screenshot, region);
            const QVariantMap answer = co_await ports->callFunction(cloud_functions::identifyPatient, data, region);
            const std::optional<QString> patientId = identifiedPatient(answer);
            if (patientId) {
                consoleLog(QStringLiteral("[CF] Patient identified: ") + *patientId);
                showSnackBar(QStringLiteral("Patient identified and selected."));
                // Identification only opens the patient's route; it leaves the selected patient as
                // it is.
                go(QStringLiteral("/") + *patientId);
            } else {
                consoleLog(QStringLiteral("[CF] Patient could not be identified from screenshot."));
                showSnackBar(QStringLiteral("Could not identify patient from screen."));
            }
        }
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] identifyPatient error: ") + failureText(error));
        showSnackBar(QStringLiteral("Error identifying patient."));
    }
    // Every failure is caught above, so pending is cleared on each path.
    setPending(false);
}

// Stops --------------------------------------------------------------------------------------

QCoro::Task<> CloudFunctionsAIRepository::stopProcessing()
{
    const auto self = shared_from_this();
    consoleLog(QStringLiteral("[CF]:[AI stopProcessing] Started."));
    m_currentSessionId.reset();
    scopeRef().notifier(aISelectedPatientIdProvider).clearPatientId();
    const std::optional<QString> placeholder = std::exchange(m_placeholderPatientId, std::nullopt);
    if (placeholder) {
        runDetached(discardPlaceholder(*placeholder));
        go(QStringLiteral("/0"));
    }
    setPending(false);
    if (const std::optional<QString> path = currentPath(); path && path->contains(QLatin1String("startAi")))
        go(QStringLiteral("/0"));
    // Asks the recorder port rather than the recording flag, so a recorder that still runs is
    // stopped.
    if (ports()->recorderIsRecording()) {
        consoleLog(QStringLiteral("[AI stopProcessing] Stop recording running as state of recording provider is: true"));
        co_await stopRecording();
    }
    consoleLog(QStringLiteral("[CF]:[AI stopProcessing] Completed."));
}

QCoro::Task<> CloudFunctionsAIRepository::stopRecordingAndProcess()
{
    const auto self = shared_from_this();
    const std::optional<QString> patientId = selectedPatientId();
    if (!patientId) {
        consoleLog(QStringLiteral("[CF] Error: No patient selected."));
        co_await stopRecording();
        co_return;
    }
    // The task id is the session id, the key of the session's screenshots.
    const QString taskId = sessionTaskId(m_currentSessionId);
    // Unassigned only if the selected patient is still the placeholder of this session.
    const bool onPlaceholder = m_placeholderPatientId && *m_placeholderPatientId == *patientId;
    QString patientName = QStringLiteral("Unidentified patient");
    if (!onPlaceholder)
    {
        const std::shared_ptr<AiPipelinePorts> ports = this->ports();
        const Patient patient = co_await ports->getPatientData(*patientId);
        patientName = patient.name();
    }
    // value() yields an empty list when the session has no entry.
    const QList<QByteArray> screenshots = m_sessionScreenshots.value(taskId);
    const std::optional<QString> audioPath = co_await stopRecording();
    // Cleared before stopProcessing so the placeholder the task points at is not discarded there.
    m_placeholderPatientId.reset();
    co_await stopProcessing();
    if (onPlaceholder)
        go(QStringLiteral("/0"));
    // An unassigned session without audio is not queued: its screenshots and placeholder are
    // removed.
    if (onPlaceholder && !audioPath) {
        showSnackBar(QStringLiteral("Failed to create audio."));
        m_currentSessionId.reset();
        m_sessionScreenshots.remove(taskId);
        co_await discardPlaceholder(*patientId);
        co_return;
    }
    const AITask task = sessionTask(taskId, *patientId, patientName, onPlaceholder, audioPath, screenshots,
                                    scopeRef().read(deviceIdProvider));
    // The session entry goes before the add, so a screenshot arriving later is not filed under it.
    m_currentSessionId.reset();
    m_sessionScreenshots.remove(taskId);
    // The failure text is kept outside the handler because co_await may not appear inside a catch
    // block.
    QString failure;
    try {
        AiTasks &tasks = scopeRef().notifier(aiTasksProvider);
        co_await tasks.addTask(task);
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    consoleLog(QStringLiteral("[CF] Failed to create task ") + taskId + QStringLiteral(": ") + failure);
    showSnackBar(QStringLiteral("Failed to queue AI task."));
    if (onPlaceholder)
        co_await discardPlaceholder(*patientId);
}

} // namespace kelvo
