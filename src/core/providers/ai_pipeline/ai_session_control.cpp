/*
 * Drives the recording sessions of the AI pipeline. A start stops any leftover recording, marks
 * the pipeline pending, starts the recorder, takes a screenshot, selects or creates a patient and
 * opens a session, whose screenshots are then collected under its id. The recording flag, the
 * pending flag and the selected patient live in shared holders reached through the scope. The
 * session id, the per-session screenshots, the running captures and the placeholder patient are
 * this object's own state. Identification and placeholder failures are logged and swallowed; a
 * failing recorder stop passes on after the recording flag is cleared.
 */
#include "core/providers/ai_pipeline/ai_session_control.h"

#include "core/providers/ai_pipeline/state_error.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/device_id_provider.h"
#include "core/providers/local_settings.h"
#include "core/providers/navigation_service_provider.h"
#include "core/repositories/document_ids.h"
#include "core/services/cloud_function_requests.h"
#include "platform/async/clock.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QUuid>

namespace kelvo {

namespace {

// The patient an identify answer names, when it names one that can be a document.
std::optional<QString> identifiedPatient(const QVariantMap &answer)
{
    // An answer that names an id that is not a valid document id counts as naming nobody, so the
    // selection never receives it.
    const cloud_functions::IdentifyAnswer identify = cloud_functions::readIdentifyAnswer(answer);
    if (!identify.hasPatient() || !isDocumentId(*identify.patientId))
        return std::nullopt;
    return identify.patientId;
}

} // namespace

// Helpers ------------------------------------------------------------------------------------

AiSessionControl::AiSessionControl(Ref &ref)
    : m_scope(ref)
{
}

void AiSessionControl::go(const QString &path) const
{
    // The navigation holder may hold null; then navigating does nothing, and currentPath gives
    // none.
    if (const std::shared_ptr<NavigationService> navigation = m_scope.ref().read(navigationServiceProvider))
        navigation->go(path);
}

std::optional<QString> AiSessionControl::currentPath() const
{
    if (const std::shared_ptr<NavigationService> navigation = m_scope.ref().read(navigationServiceProvider))
        return navigation->currentPath();
    return std::nullopt;
}

void AiSessionControl::setRecording(bool value) const
{
    m_scope.ref().notifier(aiIsRecordingProvider).set(value);
}

void AiSessionControl::setPending(bool value) const
{
    m_scope.ref().notifier(aiIsPendingProvider).set(value);
}

void AiSessionControl::selectPatient(const QString &patientId) const
{
    m_scope.ref().notifier(aISelectedPatientIdProvider).setPatientId(patientId);
}

std::optional<QString> AiSessionControl::selectedPatientId() const
{
    return m_scope.ref().read(aISelectedPatientIdProvider);
}

bool AiSessionControl::isRecording() const
{
    return m_scope.ref().read(aiIsRecordingProvider);
}

bool AiSessionControl::isPending() const
{
    return m_scope.ref().read(aiIsPendingProvider);
}

bool AiSessionControl::turnedAway(const QString &whileRecording) const
{
    // Recording is checked first: when both flags are set, only the recording message is shown. A
    // true result means the caller must stop, since the snackbar has already been shown.
    if (isRecording()) {
        m_scope.showSnackBar(whileRecording);
        return true;
    }
    if (isPending()) {
        m_scope.showSnackBar(QStringLiteral("System is busy."));
        return true;
    }
    return false;
}

QString AiSessionControl::newSessionId()
{
    // A fresh random UUID in its 36-character text form, without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void AiSessionControl::openSession()
{
    // The previous session's screenshot list is not removed here; the new id starts with an empty
    // list.
    m_currentSessionId = newSessionId();
    m_sessionScreenshots.insert(*m_currentSessionId, {});
}

void AiSessionControl::keepScreenshot(const QString &sessionId, const QByteArray &screenshot)
{
    const auto session = m_sessionScreenshots.find(sessionId);
    // A screenshot whose session has already left the map is logged and dropped, not stored under
    // a new entry.
    if (session == m_sessionScreenshots.end()) {
        consoleLog(QStringLiteral("[CF] Screenshot dropped: its session has ended."));
        return;
    }
    session->append(screenshot);
}

void AiSessionControl::captureStarted(const QString &sessionId)
{
    // operator[] creates a zeroed entry on first use; only the first capture makes the event, so
    // every later capture of the session shares it.
    Captures &captures = m_captures[sessionId];
    if (!captures.ended)
        captures.ended = std::make_shared<OneShotEvent>();
    ++captures.running;
}

void AiSessionControl::captureEnded(const QString &sessionId)
{
    const auto captures = m_captures.find(sessionId);
    // Only the last capture to end removes the entry and fires. With two running, the first end
    // takes the count to 1 and returns, and the second takes it to 0. An unknown session is
    // ignored.
    if (captures == m_captures.end() || --captures->running > 0)
        return;
    // The event is copied out before erase, which destroys the entry that holds it.
    const std::shared_ptr<OneShotEvent> ended = captures->ended;
    m_captures.erase(captures);
    ended->fire();
}

QCoro::Task<> AiSessionControl::capturesEnded(QString sessionId)
{
    const auto self = shared_from_this();
    const auto captures = m_captures.constFind(sessionId);
    // A session with no running captures has nothing to wait for, so this returns at once.
    if (captures == m_captures.constEnd())
        co_return;
    const std::shared_ptr<OneShotEvent> ended = captures->ended;
    // A capture that hangs must not hold the recording back: its screenshot is then dropped.
    const ClockTimer bound = Clock::instance().startTimer(captureWait, [ended] { ended->fire(); });
    // The wait ends on whichever comes first: the last captureEnded or the timer.
    QCoro::Task<> waited = ended->wait();
    co_await std::move(waited);
}

void AiSessionControl::beginStart()
{
    // Counts starts; the stop press records the serial that is current when it begins.
    ++m_sessionSerial;
}

// Recording ----------------------------------------------------------------------------------

QCoro::Task<> AiSessionControl::startRecorderOnce()
{
    const auto self = shared_from_this();
    const std::optional<QString> selected = m_scope.ref().read(selectedMicrophoneIdProvider);
    const AiPipelinePorts ports = m_scope.ports();
    const QList<InputDevice> devices = co_await ports.recorder->getMicrophones();
    std::optional<InputDevice> device;
    // The first device is used unless one matches the selected id. With selected "b" and devices
    // [a, b], b is chosen; with selected "z", a is chosen. With no devices, none is passed to
    // start.
    if (!devices.isEmpty()) {
        device = devices.first();
        for (const InputDevice &candidate : devices) {
            if (selected && candidate.id == *selected) {
                device = candidate;
                break;
            }
        }
    }
    co_await ports.recorder->start(device);
}

QCoro::Task<> AiSessionControl::startRecording()
{
    const auto self = shared_from_this();
    // The flag is set before the recorder starts, so a press that arrives during the start already
    // sees a recording.
    setRecording(true);
    consoleLog(QStringLiteral("[CF] Starting recording."));
    QString failure;
    try {
        // Two attempts, 500 ms apart. Only errors derived from std::exception are caught; after
        // the second failure the flag is cleared and a snackbar is shown instead of throwing.
        co_await startRecorderOnce();
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    consoleLog(QStringLiteral("[CF] First attempt to start recording failed: ") + failure + QStringLiteral(", retrying..."));
    co_await Clock::instance().sleep(std::chrono::milliseconds(500));
    try {
        co_await startRecorderOnce();
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    setRecording(false);
    m_scope.showSnackBar(QStringLiteral("Error: Failed to start recording."));
    consoleLog(QStringLiteral("[CF] Failed to start recording: ") + failure);
}

QCoro::Task<std::optional<QString>> AiSessionControl::stopRecording()
{
    const auto self = shared_from_this();
    std::optional<QString> path;
    // The flag is cleared on both paths; a failing stop is rethrown after the flag is cleared.
    try {
        const AiPipelinePorts ports = m_scope.ports();
        path = co_await ports.recorder->stop();
    } catch (...) {
        setRecording(false);
        throw;
    }
    consoleLog(QStringLiteral("[CF] Recording stopped"));
    setRecording(false);
    co_return path;
}

// Placeholder patients -----------------------------------------------------------------------

QCoro::Task<bool> AiSessionControl::beginUnassignedSession()
{
    const auto self = shared_from_this();
    try {
        const AiPipelinePorts ports = m_scope.ports();
        // On success, the placeholder id is both remembered and made the selection; on failure it
        // is logged and false is returned.
        const QString id = co_await ports.patients->createUnidentifiedPatient();
        m_placeholderPatientId = id;
        selectPatient(id);
        co_return true;
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] failed to create unidentified patient: ") + failureText(error));
    }
    co_return false;
}

QCoro::Task<> AiSessionControl::discardPlaceholder(QString patientId)
{
    const auto self = shared_from_this();
    try {
        const AiPipelinePorts ports = m_scope.ports();
        const std::optional<QString> region = m_scope.region();
        // A failed discard is only logged, so callers continue as if it had worked.
        co_await ports.patients->discardUnidentifiedPatient(patientId, region);
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] failed to discard placeholder ") + patientId + QStringLiteral(": ")
                   + failureText(error));
    }
}

// Presses ------------------------------------------------------------------------------------

QCoro::Task<> AiSessionControl::handlePositiveButtonPress()
{
    const auto self = shared_from_this();
    // While recording, the positive press adds a screenshot to the open session; otherwise it
    // starts one.
    if (isRecording())
        co_await sendScreenshot();
    else
        co_await initialPress();
}

QCoro::Task<> AiSessionControl::handleNegativeButtonPress()
{
    const auto self = shared_from_this();
    // A stop press that arrives while another stop runs is ignored. The guard lives until this
    // coroutine ends, tagged with the current start serial.
    if (stopIsRunning())
        co_return;
    const StopInProgress stopping(m_stoppingSessions, m_sessionSerial);
    if (isRecording()) {
        QCoro::Task<> queued = stopAndQueue();
        co_await std::move(queued);
    } else {
        QCoro::Task<> ended = endSession();
        co_await std::move(ended);
    }
}

QCoro::Task<> AiSessionControl::initialPress()
{
    const auto self = shared_from_this();
    const AiPipelinePorts ports = m_scope.ports();
    beginStart();
    // A recording left over from before is stopped first; pending is then set before the
    // navigation.
    co_await stopRecording();
    setPending(true);
    go(QStringLiteral("/startAi"));
    co_await startRecording();
    // One second passes between starting the recorder and taking the screenshot.
    co_await Clock::instance().sleep(std::chrono::seconds(1));
    const std::optional<QByteArray> screenshot = co_await ports.screen->takeScreenshot();
    // Only a missing screenshot ends the session here; empty bytes still go on to identification.
    if (!screenshot) {
        m_scope.showSnackBar(QStringLiteral("Failed to capture screenshot."));
        co_await endSession();
        co_return;
    }
    co_await identifyOrAddFocusedPatient(*screenshot);
    // This reads the shared selection, so a patient selected before this press also passes the
    // check when identification names nobody.
    if (!selectedPatientId()) {
        if (!co_await beginUnassignedSession()) {
            m_scope.showSnackBar(QStringLiteral("No patient identified from screenshot."));
            co_await endSession();
            co_return;
        }
        // After a successful placeholder creation, the selection holds the placeholder id; it is
        // read again to confirm.
        const std::optional<QString> selected = selectedPatientId();
        m_scope.showSnackBar(QStringLiteral("Patient not identified. Recording continues; assign a patient to the task afterwards."),
                     std::chrono::seconds(5));
        if (!selected) {
            co_await endSession();
            co_return;
        }
    }
    openSession();
    // The start screenshot goes first in the list. Pending is cleared here only on this successful
    // path.
    m_sessionScreenshots[*m_currentSessionId].prepend(*screenshot);
    setPending(false);
}

QCoro::Task<> AiSessionControl::identifyOrAddFocusedPatient(QByteArray screenshot)
{
    const auto self = shared_from_this();
    try {
        const QString region = m_scope.region();
        const AiPipelinePorts ports = m_scope.ports();
        const QVariantMap data = cloud_functions::identifyData(screenshot, region);
        // The call is sent to the practice region. Any std::exception is logged and the selection
        // is left unchanged.
        const QVariantMap answer = co_await ports.functions->call(cloud_functions::identifyPatient, data, region);
        const std::optional<QString> patientId = identifiedPatient(answer);
        if (patientId) {
            consoleLog(QStringLiteral("[CF] Patient identified: ") + *patientId);
            selectPatient(*patientId);
        } else {
            consoleLog(QStringLiteral("[CF] Patient could not be identified from screenshot."));
        }
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] identifyPatient error: ") + failureText(error));
    }
}

QCoro::Task<> AiSessionControl::sendScreenshot()
{
    const auto self = shared_from_this();
    const AiPipelinePorts ports = m_scope.ports();
    // Without a selected patient or an open session, the press does nothing and pending is not
    // touched.
    if (!selectedPatientId() || !m_currentSessionId)
        co_return;
    // The screenshot belongs to the session of the press, whichever is current when it is taken.
    const QString sessionId = *m_currentSessionId;
    setPending(true);
    // Counting the capture lets capturesEnded wait for this screenshot before the session is
    // processed.
    captureStarted(sessionId);
    const std::optional<QByteArray> screenshot = co_await ports.screen->takeScreenshot();
    // Only a missing screenshot is dropped; empty bytes are kept.
    if (!screenshot)
        consoleLog(QStringLiteral("[CF] Failed to capture screenshot."));
    else
        keepScreenshot(sessionId, *screenshot);
    captureEnded(sessionId);
    setPending(false);
}

QCoro::Task<> AiSessionControl::startSelectedPatient(QString patientId)
{
    const auto self = shared_from_this();
    const AiPipelinePorts ports = m_scope.ports();
    // Refused while recording or pending, unlike initialPress, which has no such check.
    if (turnedAway(QStringLiteral("Cannot start recording while recording is in progress.")))
        co_return;
    beginStart();
    co_await stopRecording();
    setPending(true);
    // The route is the patient id after a slash: id "abc" becomes "/abc".
    go(QStringLiteral("/") + patientId);
    selectPatient(patientId);
    co_await startRecording();
    // Here the session opens before the screenshot, whereas initialPress opens it only after
    // identification.
    openSession();
    const QString sessionId = *m_currentSessionId;
    const std::optional<QByteArray> screenshot = co_await ports.screen->takeScreenshot();
    if (!screenshot) {
        m_scope.showSnackBar(QStringLiteral("Failed to capture screenshot."));
        co_await endSession();
        co_return;
    }
    keepScreenshot(sessionId, *screenshot);
    setPending(false);
}

QCoro::Task<> AiSessionControl::startUnassigned()
{
    const auto self = shared_from_this();
    const AiPipelinePorts ports = m_scope.ports();
    if (turnedAway(QStringLiteral("Cannot start recording while recording is in progress.")))
        co_return;
    beginStart();
    co_await stopRecording();
    setPending(true);
    // When no placeholder can be made, no recording starts; pending is cleared on both branches.
    if (!co_await beginUnassignedSession()) {
        m_scope.showSnackBar(QStringLiteral("Failed to start an unassigned task."));
    } else {
        co_await startRecording();
        openSession();
        const QString sessionId = *m_currentSessionId;
        const std::optional<QByteArray> screenshot = co_await ports.screen->takeScreenshot();
        if (!screenshot)
            m_scope.showSnackBar(QStringLiteral("Failed to capture screenshot."));
        else
            keepScreenshot(sessionId, *screenshot);
    }
    setPending(false);
}

QCoro::Task<> AiSessionControl::identifyPatientOnly()
{
    const auto self = shared_from_this();
    const AiPipelinePorts ports = m_scope.ports();
    if (turnedAway(QStringLiteral("Cannot identify patient while recording is in progress.")))
        co_return;
    setPending(true);
    m_scope.showSnackBar(QStringLiteral("Identifying patient from screen..."));
    try {
        const std::optional<QByteArray> screenshot = co_await ports.screen->takeScreenshot();
        // Unlike initialPress, empty screenshot bytes count as a failure here.
        if (!screenshot || screenshot->isEmpty()) {
            consoleLog(QStringLiteral("[CF] Failed to capture screenshot for identification."));
            m_scope.showSnackBar(QStringLiteral("Failed to capture screenshot."));
        } else {
            const QString region = m_scope.region();
            const QVariantMap data = cloud_functions::identifyData(*screenshot, region);
            const QVariantMap answer = co_await ports.functions->call(cloud_functions::identifyPatient, data, region);
            const std::optional<QString> patientId = identifiedPatient(answer);
            if (patientId) {
                consoleLog(QStringLiteral("[CF] Patient identified: ") + *patientId);
                m_scope.showSnackBar(QStringLiteral("Patient identified and selected."));
                // A found patient is only navigated to; selectPatient is not called.
                go(QStringLiteral("/") + *patientId);
            } else {
                consoleLog(QStringLiteral("[CF] Patient could not be identified from screenshot."));
                m_scope.showSnackBar(QStringLiteral("Could not identify patient from screen."));
            }
        }
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[CF] identifyPatient error: ") + failureText(error));
        m_scope.showSnackBar(QStringLiteral("Error identifying patient."));
    }
    // Every error inside the try is caught, so pending is cleared on each path that ends with
    // std::exception.
    setPending(false);
}

} // namespace kelvo
