/*
 * Carries one note press from start to end. It checks the running flag, takes the route's patient
 * id, reads a real patient through the ports, checks the focus, types through note_typing, then
 * completes the patient and returns to /0. Each coroutine holds a shared_from_this reference, so
 * the object survives its awaits. The object must therefore be owned by a shared_ptr. Read and
 * typing failures are caught in run; completion runs detached.
 */
#include "desktop/hot_keys/note_insertion.h"

#include "core/providers/note_preferences.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/features/reported_action.h"
#include "desktop/hot_keys/hot_key_ports.h"
#include "desktop/hot_keys/note_typing.h"
#include "desktop/hot_keys/real_patient_read.h"
#include "desktop/router/go_router.h"
#include "platform/log/console_log.h"
#include "platform/state/state.h"

namespace kelvo {

namespace {

const QString noPatientLine = QStringLiteral("No patient selected, cannot copy note");
const QString noPatientMessage = QStringLiteral("No patient selected.");

// Clears the running flag when the sequence ends, however it ends.
class RunningFlag
{
public:
    // Sets the flag on construction, so a flag is only ever held by the sequence that set it.
    explicit RunningFlag(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    // Cleared when the coroutine frame ends, on every co_return and on a caught failure alike.
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

NoteInsertion::NoteInsertion(Scope &scope)
    : m_scope(scope)
{
}

QCoro::Task<> NoteInsertion::insertNote()
{
    return run(Kind::Sequence);
}

QCoro::Task<> NoteInsertion::pasteWholeNote()
{
    return run(Kind::WholeNote);
}

void NoteInsertion::refuse(const QString &line, const QString &message) const
{
    consoleLog(line);
    m_scope.read(snackbarMessageProvider)->setMessage(message);
}

QCoro::Task<> NoteInsertion::run(Kind kind)
{
    // Keeps the object alive across the awaits below, even if the observer drops it meanwhile.
    const auto self = shared_from_this();
    // Checked before the flag is set, so a second press while suspended returns without touching
    // it.
    if (m_running) {
        consoleLog(QStringLiteral("Note insertion already running, press ignored"));
        co_return;
    }
    const RunningFlag running(m_running);
    const std::shared_ptr<GoRouter> router = m_scope.read(goRouterProvider);
    const QString patientId = router->currentPatientId();
    // The id "0" is refused before any record is read.
    if (patientId == QLatin1String("0")) {
        refuse(noPatientLine, noPatientMessage);
        co_return;
    }
    std::optional<Patient> patient;
    QString failure;
    try {
        QCoro::Task<std::optional<Patient>> read = patientToType(patientId);
        patient = co_await std::move(read);
        // A refusal was already printed and shown; leaving here clears the flag and completes
        // nothing.
        if (!patient)
            co_return;
        QCoro::Task<> typed = type(kind, *patient);
        co_await std::move(typed);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isNull()) {
        // Nothing of the note is in the line: the error names the clipboard or the read.
        refuse(QStringLiteral("Note insertion failed: ") + failure, QStringLiteral("The note could not be inserted."));
        co_return;
    }
    // Completion is not awaited; its failure is reported on its own, and the router moves to /0
    // right away.
    const HotKeyPorts ports = m_scope.read(hotKeyPortsProvider);
    runReportingFailure(ports.completePatient(patientId), m_scope.read(snackbarMessageProvider),
                        FailureReport{QStringLiteral("Failed to complete patient: "),
                                      QStringLiteral("The patient could not be marked completed.")});
    router->go(QStringLiteral("/0"));
}

QCoro::Task<std::optional<Patient>> NoteInsertion::patientToType(QString patientId)
{
    const auto self = shared_from_this();
    const HotKeyPorts ports = m_scope.read(hotKeyPortsProvider);
    QCoro::Task<std::variant<Patient, PatientRefusal>> read = readRealPatient(ports.patientRecord(patientId), patientId);
    const std::variant<Patient, PatientRefusal> record = co_await std::move(read);
    if (const PatientRefusal *refusal = std::get_if<PatientRefusal>(&record)) {
        refuse(*refusal == PatientRefusal::NotArrived ? QStringLiteral("Patient record did not arrive, cannot copy note")
                                                      : noPatientLine,
               noPatientMessage);
        co_return std::nullopt;
    }
    // Checked after the record arrived, just before typing; ports without this function skip the
    // check.
    if (ports.ownWindowHasFocus && ports.ownWindowHasFocus()) {
        refuse(QStringLiteral("Kelvo has the keyboard focus, cannot insert note"),
               QStringLiteral("Click into the note in your EMR first."));
        co_return std::nullopt;
    }
    // The line carries the patient's id in place of the name.
    consoleLog(QStringLiteral("copying patient name: ") + patientId);
    co_return std::get<Patient>(record);
}

QCoro::Task<> NoteInsertion::type(Kind kind, Patient patient)
{
    const auto self = shared_from_this();
    const HotKeyPorts ports = m_scope.read(hotKeyPortsProvider);
    const NoteKeyboard keyboard{ports.clipboard, ports.keys};
    // The whole note ignores the insertion order and prelim preferences.
    if (kind == Kind::WholeNote) {
        QCoro::Task<> pasted = note_typing::pasteWholeNote(keyboard, patient);
        co_await std::move(pasted);
        co_return;
    }
    // Read at each press, so a changed preference applies to the next sequence.
    const QStringList tokens = m_scope.read(noteInsertionOrderPrefProvider);
    const QString prelim = m_scope.read(prelimPrefProvider);
    QCoro::Task<> typed = note_typing::typeSequence(keyboard, tokens, NoteSections::of(patient), prelim);
    co_await std::move(typed);
}

} // namespace kelvo
