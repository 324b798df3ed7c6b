/*
 * Registers the eight system-wide combinations built from the Start, End and Insert Note settings,
 * and passes each press through one gate before its action runs. build runs through m_ref and
 * watches the three settings. Each time it runs, it drops the old HotKeyRegistration objects and
 * makes one for each Binding, each of which calls press. press prints the binding's line, then
 * runs the action only in the main area, or for a stop while sessionUnderWay holds. AI actions
 * take the pipeline from the scope at the moment of the press and run detached. Both note keys
 * share one NoteInsertion, made lazily.
 */
#include "desktop/hot_keys/hot_key_observer.h"

#include "core/models/hot_key.h"
#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/hot_key_settings.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/hot_keys/hot_key_ports.h"
#include "desktop/hot_keys/hot_key_registration.h"
#include "desktop/hot_keys/note_insertion.h"
#include "desktop/hot_keys/real_patient_read.h"
#include "desktop/router/go_router.h"
#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QVBoxLayout>

namespace kelvo {

namespace {

// No modifier: the two flags after the key are Control, then Shift, as withControl and withShift
// set them.
HotKeyDefinition plain(PhysicalKey key)
{
    return HotKeyDefinition{key, false, false};
}

HotKeyDefinition withControl(PhysicalKey key)
{
    return HotKeyDefinition{key, true, false};
}

HotKeyDefinition withShift(PhysicalKey key)
{
    return HotKeyDefinition{key, false, true};
}

// The short message every refusal to start shows, whatever line it prints.
const QString noPatientMessage = QStringLiteral("No patient selected.");

// Read at each call, so a press uses the repository the scope holds at that moment.
std::shared_ptr<AIRepository> pipelineOf(Scope &scope)
{
    return scope.read(aiRepositoryProvider);
}

// Control+Start on the route's patient: starts only once its record is a real patient. A missing
// record, a placeholder, a record that never came or could not be read is refused with a line
// and the short message, and nothing records.
QCoro::Task<> startOnPatient(Stream<Patient> record, std::shared_ptr<AIRepository> pipeline,
                             std::shared_ptr<SnackbarMessenger> messenger, QString patientId)
{
    // Every refusal prints its own reason but shows the same short message.
    const auto refuse = [&messenger](const QString &line) {
        consoleLog(line);
        messenger->setMessage(noPatientMessage);
    };
    std::optional<PatientRefusal> refusal;
    QString failure;
    try {
        QCoro::Task<std::variant<Patient, PatientRefusal>> read = readRealPatient(std::move(record), patientId);
        const std::variant<Patient, PatientRefusal> real = co_await std::move(read);
        if (const PatientRefusal *refused = std::get_if<PatientRefusal>(&real))
            refusal = *refused;
    } catch (...) {
        // Any exception is caught and described, so the detached task ends with a printed refusal
        // and no exception escapes it.
        failure = describeException(std::current_exception());
    }
    // failure stays a null QString unless the catch ran, so a read failure is handled before any
    // refusal.
    if (!failure.isNull()) {
        refuse(QStringLiteral("Patient record could not be read, cannot start AI: ") + failure);
        co_return;
    }
    if (refusal) {
        // NotArrived gets its own line; every other refusal reads as no patient selected.
        refuse(*refusal == PatientRefusal::NotArrived ? QStringLiteral("Patient record did not arrive, cannot start AI")
                                                      : QStringLiteral("No patient selected, cannot start AI"));
        co_return;
    }
    // Reached only once the record is a real patient; only the id is handed to the pipeline.
    QCoro::Task<> started = pipeline->startSelectedPatient(patientId);
    co_await std::move(started);
}

} // namespace

HotKeyObserver::HotKeyObserver(QWidget *parent)
    : QWidget(parent)
    , m_ref(this)
{
    // Zero margins and spacing let the child fill the whole area; build is handed to m_ref, whose
    // watched settings make it run again.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_ref.setBuild([this] { build(); });
}

HotKeyObserver::~HotKeyObserver() = default;

// The old child goes through deleteLater, not an immediate delete; a null child only drops the old
// one.
void HotKeyObserver::setChild(QWidget *child)
{
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

// bindings indexes this list by position: 0 Control+Insert, 1 Insert, 2 Start, 3 Control+Start, 4
// Shift+Start, 5 End, 6 Control+End, 7 Shift+End; reordering it reassigns actions.
QList<HotKeyDefinition> HotKeyObserver::definitions(PhysicalKey start, PhysicalKey end, PhysicalKey insert)
{
    return {withControl(insert), plain(insert), plain(start), withControl(start),
            withShift(start),    plain(end),    withControl(end), withShift(end)};
}

// Only keys[5] (End) and keys[6] (Control+End) are marked as stops; each action captures this and
// runs only through registrations the observer owns.
QList<HotKeyObserver::Binding> HotKeyObserver::bindings(PhysicalKey start, PhysicalKey end, PhysicalKey insert)
{
    const QList<HotKeyDefinition> keys = definitions(start, end, insert);
    return {
        {keys[0], QStringLiteral("Paste whole note pressed!"), [this] { runDetached(noteInsertion().pasteWholeNote()); }},
        {keys[1], QStringLiteral("Note insertion hotkey pressed!"), [this] { runDetached(noteInsertion().insertNote()); }},
        {keys[2], QStringLiteral("Positive button pressed!"),
         [this] { runDetached(pipelineOf(m_ref.scope())->handlePositiveButtonPress()); }},
        {keys[3], QStringLiteral("Start AI on current patient pressed!"), [this] { startOnCurrentPatient(); }},
        {keys[4], QStringLiteral("Start unassigned AI recording pressed!"),
         [this] { runDetached(pipelineOf(m_ref.scope())->startUnassigned()); }},
        {keys[5], QStringLiteral("Negative button pressed!"),
         [this] { runDetached(pipelineOf(m_ref.scope())->handleNegativeButtonPress()); }, true},
        {keys[6], QStringLiteral("Stop AI pressed!"), [this] { stopAi(); }, true},
        {keys[7], QStringLiteral("Identify patient only hotkey pressed!"),
         [this] { runDetached(pipelineOf(m_ref.scope())->identifyPatientOnly()); }},
    };
}

void HotKeyObserver::build()
{
    // The settings are watched so that a change rebuilds, while the ports are only read once per
    // build.
    const PhysicalKey start = hotKeyFromName(m_ref.watch(startKeyProvider));
    const PhysicalKey end = hotKeyFromName(m_ref.watch(endKeyProvider));
    const PhysicalKey insert = hotKeyFromName(m_ref.watch(insertKeyProvider));
    const std::shared_ptr<HotKeyService> service = m_ref.read(hotKeyPortsProvider).hotKeys;
    // Every build releases the eight registrations and makes them anew.
    m_registrations.clear();
    for (const Binding &binding : bindings(start, end, insert)) {
        // binding is captured by copy, so the callback outlives the list bindings returned.
        m_registrations.push_back(std::make_unique<HotKeyRegistration>(service, binding.definition,
                                                                       [this, binding] { press(binding); }));
    }
}

void HotKeyObserver::press(const Binding &binding)
{
    consoleLog(binding.line);
    const std::shared_ptr<GoRouter> router = m_ref.read(goRouterProvider);
    // Example: on a gate screen while recording, End passes because stopsSession and
    // sessionUnderWay both hold, while Start is printed and ignored.
    if (!router->isMainArea() && !(binding.stopsSession && sessionUnderWay())) {
        consoleLog(QStringLiteral("Hotkey ignored outside the main area: ") + router->state().path);
        return;
    }
    binding.action();
}

bool HotKeyObserver::sessionUnderWay()
{
    // Any of the three suffices: recording, pending, or a selected patient id set.
    return m_ref.read(aiIsRecordingProvider) || m_ref.read(aiIsPendingProvider)
        || m_ref.read(aISelectedPatientIdProvider).has_value();
}

void HotKeyObserver::startOnCurrentPatient()
{
    const QString patientId = m_ref.read(goRouterProvider)->currentPatientId();
    // The id "0" is refused before any record is read; any other id goes to startOnPatient.
    if (patientId == QLatin1String("0")) {
        consoleLog(QStringLiteral("No patient selected, cannot start AI"));
        m_ref.read(snackbarMessageProvider)->setMessage(noPatientMessage);
        return;
    }
    // The arguments are evaluated now, so the pipeline and messenger are the ones the scope holds
    // at the press.
    runDetached(startOnPatient(heldPatientRecord(m_ref.scope(), patientId), pipelineOf(m_ref.scope()),
                               m_ref.read(snackbarMessageProvider), patientId));
}

void HotKeyObserver::stopAi()
{
    // The message is set right after starting stopProcessing, without waiting for it to finish.
    runDetached(pipelineOf(m_ref.scope())->stopProcessing());
    m_ref.read(snackbarMessageProvider)->setMessage(QStringLiteral("Processing cancelled."));
}

NoteInsertion &HotKeyObserver::noteInsertion()
{
    // Made on first use and kept, so both note keys share one running flag. It is held in a
    // shared_ptr because its coroutines call shared_from_this.
    if (!m_noteInsertion)
        m_noteInsertion = std::make_shared<NoteInsertion>(m_ref.scope());
    return *m_noteInsertion;
}

} // namespace kelvo
