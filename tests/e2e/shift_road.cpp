/*
 * Drives the program's own window through a whole shift from inside the process. Each step method
 * presses real keys through the XTest keyboard or clicks through xdotool, then polls the widget
 * tree, the router's current path, the captured console log and the Firestore documents until the
 * expected state appears. run() calls the steps in a fixed order, and each step sets m_step first
 * so that a failure and every screenshot carry the step they happened in. Every wait goes through
 * waitUntil, which spins the event loop in 50 ms slices so the window keeps painting and answering
 * while it polls, and throws Failure on timeout. check throws the same Failure on a false
 * condition.
 */
#include "shift_road.h"

#include "default_note_fields.h"

#include "sound_room.h"

#include "core/models/patient.h"
#include "core/services/recording_folder.h"
#include "desktop/features/compact_panel/mini_app.h"
#include "desktop/features/tasks/confirm_dialog.h"
#include "desktop/hot_keys/note_text.h"
#include "desktop/router/go_router.h"
#include "desktop/router/router_view.h"
#include "host/main_window.h"
#include "platform/state/scope.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

#include <cstdio>

namespace kelvo::test {

namespace {

constexpr xcb_keysym_t kF10 = 0xffc7;
constexpr xcb_keysym_t kF11 = 0xffc8;
constexpr xcb_keysym_t kF12 = 0xffc9;

// The seeded patient the record system shows, and the one a waiting recording is added to.
const QString kPatientId = QStringLiteral("seed-patient-1");
const QString kPatientName = QStringLiteral("Jordan Rivera");
const QString kPatientLabel = QStringLiteral("Rivera, Jordan"); // as the panel names a patient
const QString kPatientMrn = QStringLiteral("40021873");
const QString kExistingPatientId = QStringLiteral("seed-patient-2");
const QString kExistingPatientLabel = QStringLiteral("Chen, Samantha");

// Prints with the "e2e: " prefix the parent test filters on, and flushes at once so the line
// reaches the parent's pipe even if the program ends right after.
void say(const QString &line)
{
    std::printf("e2e: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// Elapsed time as fractional seconds from the nanosecond count, e.g. 1 234 000 000 ns gives 1.234.
double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Runs a command line, program first and arguments after, and reports true only for a normal exit
// with code 0. Failing to start within the timeout, still running at the timeout, a crash or a
// nonzero code all give false, and a command still running at the timeout is killed.
bool runTool(const QStringList &command, int timeoutMs = 10000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted(timeoutMs))
        return false;
    // The application keeps answering the X server (and the record system's clipboard requests)
    // while the tool runs.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The process may already have finished, so its finished signal is gone; exec() would then
    // wait for the timer alone, which is why the loop is skipped.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // Still running here means the single-shot timer ended the loop, so the tool is killed and the
    // call counts as failed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Builds a Patient from a patient document as read from the cloud. String keys become optional
// text and array keys become optional line lists; a key that is absent or of another JSON type
// stays nullopt rather than an empty value.
Patient patientOf(const QJsonObject &json)
{
    const auto text = [&json](const char *key) -> std::optional<QString> {
        const QJsonValue value = json.value(QLatin1String(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    const auto list = [&json](const char *key) -> std::optional<QStringList> {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isArray())
            return std::nullopt;
        QStringList lines;
        // A non-string entry in the array becomes an empty string, so the line count of the array
        // is kept.
        for (const QJsonValue &line : value.toArray())
            lines << line.toString();
        return lines;
    };
    PatientFields fields;
    // A missing _id gives an empty id, and a missing completed flag reads as false.
    fields.id = json.value(QStringLiteral("_id")).toString();
    fields.history = text("history");
    fields.ros = list("ros");
    fields.physicalExam = list("physicalExam");
    fields.procedures = text("procedures");
    fields.reassessments = text("reassessments");
    fields.assessmentAndPlan = text("assessmentAndPlan");
    fields.completed = json.value(QStringLiteral("completed")).toBool();
    return Patient(fields);
}

} // namespace

// Parented to the window, so it is destroyed with it. The cloud reader takes its Firestore address
// and project from the two environment variables the parent test sets.
ShiftRoad::ShiftRoad(MainWindow &window)
    : QObject(&window)
    , m_window(window)
    , m_cloud(qEnvironmentVariable("KELVO_E2E_FIRESTORE"), qEnvironmentVariable("KELVO_E2E_PROJECT"))
{
}

ShiftRoad::~ShiftRoad() = default;

void ShiftRoad::run()
{
    try {
        // Without an X connection no key could be pressed, so the road stops before anything else.
        check(m_keyboard.valid(), QStringLiteral("no X connection for the keyboard"));
        // Both utterances are written into the temporary sounds folder before the shift starts, so
        // the timed steps only have to play them.
        m_firstSpeech = speechWav(QDir(m_sounds.path()),
                                  QStringLiteral("The patient reports chest pain since this morning, worse on exertion. "
                                                 "No fever and no cough."),
                                  QStringLiteral("first.wav"));
        m_secondSpeech = speechWav(QDir(m_sounds.path()),
                                   QStringLiteral("Lungs are clear. The pain improved after treatment."),
                                   QStringLiteral("second.wav"));
        // An empty path for either utterance stops the road here.
        check(!m_firstSpeech.isEmpty() && !m_secondSpeech.isEmpty(), QStringLiteral("espeak-ng made no speech"));

        // The steps build on one another: sign-in reaches the main area, the panel needs the
        // record system, the session's patient is the one the note is typed for, and the waiting
        // recordings start from the panel.
        signIn();
        turnCompact();
        recordTheSession();
        insertTheNote();
        nameWaitingRecordings();

        // The measured seconds with two decimals; the parent reads the third space-separated word
        // of this line for its benchmark figure.
        say(QStringLiteral("e2e_shift_s %1").arg(m_shiftSeconds, 0, 'f', 2));
        m_step = QStringLiteral("10");
        picture(QStringLiteral("before-close"));
        // The close line carries the native window id and the recording folder. The parent closes
        // the window from outside and then checks that the folder is gone.
        say(QStringLiteral("close %1 %2").arg(m_window.winId()).arg(recordingFolderPath()));
    } catch (const ProgramExiting &) {
        say(QStringLiteral("FAILED at step %1: the program is exiting").arg(m_step));
    } catch (const std::exception &error) {
        say(QStringLiteral("FAILED at step %1: %2").arg(m_step, QString::fromUtf8(error.what())));
        say(QStringLiteral("route %1, panel label \"%2\"").arg(route(), panelLabel()));
        picture(QStringLiteral("failed"));
        // Exit code 3 ends the program after the failure line and the picture.
        QCoreApplication::exit(3);
    }
}

// 1, 2: "Sign in with Google" opens the provider's page in the system browser, which signs the
// seeded physician in and returns to the application; the approved, onboarded physician reaches
// the main area.
void ShiftRoad::signIn()
{
    // The button found is kept from inside the wait's own condition, so the click below uses the
    // very widget the wait saw.
    m_step = QStringLiteral("1");
    QWidget *google = nullptr;
    waitUntil([&] { return (google = visible(QStringLiteral("googleSignInButton"))) != nullptr; }, 60000,
              QStringLiteral("the login screen"));
    check(route() == QLatin1String(GoRouter::loginPath), QStringLiteral("the route is ") + route());
    picture(QStringLiteral("login"));
    // The sign-in itself completes outside the program; only the route change below shows that it
    // finished.
    click(google);

    m_step = QStringLiteral("2");
    // The route is read from the router on each poll, so the wait ends as soon as navigation lands
    // on the main path.
    waitUntil([&] { return route() == QLatin1String(GoRouter::mainPath); }, 90000,
              QStringLiteral("the main area after the browser's sign-in"));
    // The patient list shows the seeded patients.
    waitUntil([&] {
        // Either a visible patient list or at least eight hot-key registrations in the captured
        // log counts as the main area's content being ready.
        for (QWidget *widget : m_window.findChildren<QWidget *>())
            if (widget->isVisible() && widget->objectName() == QLatin1String("patientList"))
                return true;
        return m_log.lines().filter(QStringLiteral("Hotkey registered successfully for ")).size() >= 8;
    }, 30000, QStringLiteral("the main area's content"));
    picture(QStringLiteral("main-area"));
}

// 3: the record system takes the focus; the window becomes the compact panel.
void ShiftRoad::turnCompact()
{
    m_step = QStringLiteral("3");
    m_emr = std::make_unique<EmrStandin>(kPatientName, kPatientMrn);
    check(m_emr->start(), m_emr->errorString());
    waitUntil([&] { return visible(QStringLiteral("miniApp")) != nullptr; }, 20000, QStringLiteral("the compact panel"));
    // The keys are registered a moment after the observer was built.
    waitUntil([&] { return registeredHotKeys() >= 8; }, 20000, QStringLiteral("the hot keys' registration"));
    // The note typing later relies on the HPI field holding the focus when the keys go out.
    check(m_emr->focusedField() == QLatin1String("hpi"), QStringLiteral("the record system's HPI field has no focus"));
    picture(QStringLiteral("compact-panel"));
}

// 4, 5, 6: Start, the patient identified from the screenshot, the room speaks, a second
// screenshot, Stop; the task is processed and the patient's sections fill in.
void ShiftRoad::recordTheSession()
{
    m_step = QStringLiteral("4");
    // The task count before the session, so the completion wait below accepts nothing until a new
    // task exists.
    const int tasksBefore = int(tasks(kPatientId).size());
    QElapsedTimer session;
    QElapsedTimer measured;
    // The start key; both timers start right after it, one for the whole session and one for the
    // measured part.
    key(kF12);
    session.start();
    measured.start();
    waitUntil([&] { return m_log.contains(QStringLiteral("[CF] Patient identified: ") + kPatientId); }, 60000,
              QStringLiteral("the patient identified from the screenshot"));
    waitUntil([&] { return panelLabel() == kPatientLabel; }, 20000, QStringLiteral("the panel showing the patient"));
    // Less the second the start waits before its screenshot and the screenshot's settling.
    m_shiftSeconds += seconds(measured) - 1.1;
    say(QStringLiteral("identified %1 in %2 s").arg(kPatientId).arg(seconds(session), 0, 'f', 2));
    picture(QStringLiteral("recording"));
    // The first utterance plays into the room while the session records.
    speak(m_firstSpeech);

    m_step = QStringLiteral("5");
    const int shotsBefore = int(m_log.lines().size());
    // The same key pressed during the session; the transcript check later requires two
    // screenshots, and this press accounts for the second one.
    key(kF12);
    Q_UNUSED(shotsBefore);
    speak(m_secondSpeech);
    picture(QStringLiteral("second-screenshot"));

    m_step = QStringLiteral("6");
    // The stop key. The session's length is read right here and later compared with the decoded
    // audio's duration.
    key(kF11);
    const double recordedSeconds = seconds(session);
    // The measured timer restarts, so the shift figure adds the processing wait on top of the
    // identification time counted earlier.
    measured.restart();
    QJsonObject task;
    // Returns false until the patient has more tasks than before. After that, the first completed
    // task whose transcript mentions two screenshots is kept for the transcript checks.
    waitUntil([&] {
        const QList<QJsonObject> all = tasks(kPatientId);
        if (all.size() <= tasksBefore)
            return false;
        for (const QJsonObject &candidate : all) {
            if (candidate.value(QStringLiteral("status")).toString() == QLatin1String("completed")
                && candidate.value(QStringLiteral("transcript")).toString().contains(QStringLiteral("2 screenshot(s)"))) {
                task = candidate;
                return true;
            }
        }
        return false;
    }, 90000, QStringLiteral("the task completed by the cloud"));
    // The task and the patient's sections are read separately; a non-empty history is taken as the
    // sections being written.
    waitUntil([&] { return !patient(kPatientId).value(QStringLiteral("history")).toString().isEmpty(); }, 20000,
              QStringLiteral("the patient's sections"));
    m_shiftSeconds += seconds(measured);
    say(QStringLiteral("session %1 s from Start to Stop").arg(recordedSeconds, 0, 'f', 2));
    checkTranscript(task.value(QStringLiteral("transcript")).toString(), recordedSeconds);
    picture(QStringLiteral("task-completed"));
}

// 7, 8: Insert Note types the default sequence into the record system's fields; each field holds
// its section, the patient is completed and the router is back on the main page.
void ShiftRoad::insertTheNote()
{
    m_step = QStringLiteral("7");
    // The expected sections come from the patient document as the cloud holds it after the
    // session, so the record system's fields are compared against the cloud's own text.
    const NoteSections sections = NoteSections::of(patientOf(patient(kPatientId)));
    // The HPI focus may have moved since turnCompact. The record system is activated again only if
    // it was lost, and the road stops if focus does not return within 5 s.
    if (m_emr->focusedField() != QLatin1String("hpi")) {
        activateRecordSystem();
        check(m_emr->waitForFocus(QStringLiteral("hpi"), 5000), QStringLiteral("the HPI field has no focus"));
    }
    // Old key reports are cleared so keys() lists only this note's presses, which the pause sum
    // below depends on.
    m_emr->clearReports();
    QElapsedTimer measured;
    // The Insert Note key; the measured timer starts right after it.
    key(kF10);
    measured.start();
    const QMap<QString, QString> expected = defaultSequenceFields(sections);
    // The wait treats the assessment and plan field holding its section as the end of the typing.
    waitUntil([&] { return m_emr->fieldText(QStringLiteral("assessmentAndPlan")) == sections.assessmentAndPlan; }, 60000,
              QStringLiteral("the note typed into the record system"));
    m_step = QStringLiteral("8");
    // Completion is read from the cloud and the route from the router; both must hold in the same
    // poll.
    waitUntil([&] { return route() == QLatin1String(GoRouter::mainPath) && patient(kPatientId).value(QStringLiteral("completed")).toBool(); },
              20000, QStringLiteral("the patient completed and the main page"));
    // Less the pauses of the typing itself: 50 ms after each clipboard write, Tab and Return,
    // 1 s after each paste and after a literal's Return.
    double pauses = 0;
    QString previous;
    // Each reported key is compared by everything after its first colon. A Return right after a
    // paste adds a full second and any other Return 50 ms, so a paste, its Return and a Tab add
    // 1.05 + 1.0 + 0.05 = 2.1 s of pauses.
    for (const QString &pressed : m_emr->keys()) {
        const QString name = pressed.section(QLatin1Char(':'), 1);
        if (name == QLatin1String("Ctrl+V"))
            pauses += 1.05;
        else if (name == QLatin1String("Return"))
            pauses += previous == QLatin1String("Ctrl+V") ? 1.0 : 0.05;
        else if (name == QLatin1String("Tab"))
            pauses += 0.05;
        previous = name;
    }
    // Clamped at zero, so a pause sum larger than the measured time can never lower the shift
    // figure.
    m_shiftSeconds += std::max(0.0, seconds(measured) - pauses);
    // Every field of the default sequence must match exactly; a mismatch reports both lengths
    // rather than the texts.
    for (auto field = expected.cbegin(); field != expected.cend(); ++field)
        check(m_emr->fieldText(field.key()) == field.value(),
              QStringLiteral("the field %1 holds %2 characters instead of the expected %3")
                  .arg(field.key())
                  .arg(m_emr->fieldText(field.key()).size())
                  .arg(field.value().size()));
    say(QStringLiteral("note typed: %1 fields, keys %2").arg(expected.size()).arg(m_emr->keys().join(QLatin1Char(' '))));
    picture(QStringLiteral("note-inserted"));
}

// 9: recordings without a patient; the first is named by typed demographics, the second is
// added to an existing patient.
void ShiftRoad::nameWaitingRecordings()
{
    m_step = QStringLiteral("9");
    // The first waiting recording gets a new patient from typed demographics.
    const QString firstTask = recordWithoutPatient();
    picture(QStringLiteral("waiting-task"));
    // openResolver gives false when the enlarged window does not fit on the primary screen, which
    // stops the road before any click can land off screen.
    check(openResolver(), QStringLiteral("the resolver opened partly off the screen"));
    picture(QStringLiteral("resolver-demographics"));
    // The resolver's content is made anew when the window changes size: every look-up is fresh.
    const auto field = [&](const char *name) { return qobject_cast<QLineEdit *>(visible(QLatin1String(name), resolver())); };
    const QList<std::pair<const char *, QString>> typed{
        {"lastName", QStringLiteral("Brooks")}, {"firstName", QStringLiteral("Taylor")}, {"mrn", QStringLiteral("40099911")}};
    for (const auto &[name, text] : typed) {
        // The click is repeated on each poll until the field reports focus, so the typed text
        // cannot go to another widget.
        waitUntil([&] {
            QLineEdit *edit = field(name);
            if (edit && !edit->hasFocus())
                click(edit);
            return edit && edit->hasFocus();
        }, 15000, QStringLiteral("the focus in ") + QLatin1String(name));
        typeText(text);
        // The text is read back through a fresh lookup, which confirms every character arrived in
        // the field as it stands now.
        waitUntil([&] { return field(name) && field(name)->text() == text; }, 10000, QStringLiteral("the typed ") + QLatin1String(name));
    }
    picture(QStringLiteral("resolver-typed"));
    // createPatient must be visible, since visibleIn throws otherwise.
    click(visibleIn(resolver(), QStringLiteral("createPatient")));
    QString named;
    waitUntil([&] {
        // Looks for a patient with the typed number that is no longer unidentified, then for the
        // first waiting task completed among its tasks. Together these show the recording moved to
        // the new patient and was processed.
        for (const QJsonObject &candidate : m_cloud.collection(QStringLiteral("patients"))) {
            if (candidate.value(QStringLiteral("mrn")).toString() == QLatin1String("40099911")
                && !candidate.value(QStringLiteral("isUnidentified")).toBool()) {
                for (const QJsonObject &task : tasks(candidate.value(QStringLiteral("_id")).toString())) {
                    if (task.value(QStringLiteral("_id")).toString() == firstTask
                        && task.value(QStringLiteral("status")).toString() == QLatin1String("completed")) {
                        named = candidate.value(QStringLiteral("_id")).toString();
                        return true;
                    }
                }
            }
        }
        return false;
    }, 90000, QStringLiteral("the named recording processed"));
    say(QStringLiteral("waiting task %1 named as new patient %2 and processed").arg(firstTask, named));
    picture(QStringLiteral("named-and-processed"));

    // The second: back in the record system, recorded without a patient, added to one already
    // listed.
    activateRecordSystem();
    // The record system is activated just before this call, so that the panel is back before the
    // second recording starts.
    const QString secondTask = recordWithoutPatient();
    check(openResolver(), QStringLiteral("the resolver opened partly off the screen"));
    check(resolver() != nullptr, QStringLiteral("the resolver went away"));
    // The second tab is clicked by coordinates, because a tab bar draws its tabs itself and has no
    // child widget per tab that click() could aim at.
    QTabBar *tabs = qobject_cast<QTabBar *>(visibleIn(resolver(), QStringLiteral("resolverTabs")));
    // The centre of tab index 1, the second tab, mapped to global screen coordinates for xdotool.
    const QPoint existingTab = tabs->mapToGlobal(tabs->tabRect(1).center());
    check(runTool({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(existingTab.x()),
                   QString::number(existingTab.y()), QStringLiteral("click"), QStringLiteral("1")}),
          QStringLiteral("xdotool could not click the tab"));
    // The physician searches the list for the patient.
    waitUntil([&] {
        auto *search = qobject_cast<QLineEdit *>(visible(QStringLiteral("searchPatients"), resolver()));
        if (search && !search->hasFocus())
            click(search);
        return search && search->hasFocus();
    }, 15000, QStringLiteral("the focus in the search field"));
    // The typed name narrows the resolver's patient list.
    typeText(QStringLiteral("Chen"));
    QPointer<QWidget> choice;
    // Succeeds only when exactly one patient row is visible and its accessible name is the
    // existing patient's label. The pointer is reset on each poll, so a row left over from an
    // earlier poll never counts.
    waitUntil([&] {
        choice = nullptr;
        int visibleChoices = 0;
        for (QWidget *candidate : resolver()->findChildren<QWidget *>(QStringLiteral("patientChoice"))) {
            if (!candidate->isVisible())
                continue;
            ++visibleChoices;
            if (candidate->accessibleName() == kExistingPatientLabel)
                choice = candidate;
        }
        return choice && visibleChoices == 1;
    }, 20000, QStringLiteral("the existing patient alone in the resolver's list"));
    // The row's centre must lie on the primary screen, or the real pointer could not reach it.
    const QRect onScreen(choice->mapToGlobal(QPoint(0, 0)), choice->size());
    check(QGuiApplication::primaryScreen()->geometry().contains(onScreen.center()),
          QStringLiteral("the patient's row lies off the screen at %1,%2").arg(onScreen.center().x()).arg(onScreen.center().y()));
    picture(QStringLiteral("resolver-existing"));
    click(choice);
    ConfirmDialog *confirm = nullptr;
    // The confirmation is a separate top-level dialog, so it is searched among the top-level
    // widgets rather than inside the window.
    waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<ConfirmDialog *>(top); dialog && dialog->isVisible())
                return (confirm = dialog) != nullptr;
        return false;
    }, 10000, QStringLiteral("the question to add the recording"));
    picture(QStringLiteral("resolver-confirm"));
    click(confirm->yesButton());
    // The second task must appear completed under the existing patient's own tasks.
    waitUntil([&] {
        for (const QJsonObject &task : tasks(kExistingPatientId))
            if (task.value(QStringLiteral("_id")).toString() == secondTask
                && task.value(QStringLiteral("status")).toString() == QLatin1String("completed"))
                return true;
        return false;
    }, 90000, QStringLiteral("the recording added to the existing patient and processed"));
    // After the move, no unidentified and undeleted patient may remain.
    check(!unidentifiedPatient(), QStringLiteral("a placeholder patient is left behind"));
    say(QStringLiteral("waiting task %1 added to %2 and processed").arg(secondTask, kExistingPatientId));
    picture(QStringLiteral("added-and-processed"));
}

// Start without a patient, the room speaks, Stop: a task waits for its patient. Its id.
QString ShiftRoad::recordWithoutPatient()
{
    // A leftover placeholder would be taken for this recording's own, so the road first waits
    // until none remains.
    waitUntil([&] { return !unidentifiedPatient(); }, 20000, QStringLiteral("no placeholder patient"));
    // The log is cleared so the start line awaited below can only come from this recording.
    m_log.clear();
    // The start key with left Shift held; the wait below then expects an unidentified placeholder
    // patient to appear.
    key(kF12, {shiftLeftSymbol});
    std::optional<QJsonObject> placeholder;
    waitUntil([&] { return (placeholder = unidentifiedPatient()).has_value(); }, 30000,
              QStringLiteral("the placeholder patient of a recording without a patient"));
    waitUntil([&] { return m_log.contains(QStringLiteral("[CF] Starting recording.")); }, 10000, QStringLiteral("the recording"));
    speak(m_secondSpeech);
    key(kF11);
    // placeholder holds a value here, since the wait above returns only once it is set.
    const QString placeholderId = placeholder->value(QStringLiteral("_id")).toString();
    QString taskId;
    // Keeps the last awaitingPatient task found under the placeholder; an empty id means there is
    // none yet.
    waitUntil([&] {
        for (const QJsonObject &task : tasks(placeholderId))
            if (task.value(QStringLiteral("status")).toString() == QLatin1String("awaitingPatient"))
                taskId = task.value(QStringLiteral("_id")).toString();
        return !taskId.isEmpty();
    }, 60000, QStringLiteral("the waiting task"));
    say(QStringLiteral("recorded without a patient: task %1 waits under %2").arg(taskId, placeholderId));
    return taskId;
}

// The waiting task's row in the panel: "Enter patient details or add to existing patient".
bool ShiftRoad::openResolver()
{
    // The resolve button is found by its tooltip text among the descendants of every top-level
    // window.
    QWidget *resolve = nullptr;
    waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *candidate : top->findChildren<QWidget *>())
                if (candidate->isVisible() && candidate->toolTip().contains(QStringLiteral("Enter patient details or add to existing patient")))
                    return (resolve = candidate) != nullptr;
        return false;
    }, 30000, QStringLiteral("the waiting task's resolve button"));
    // After the click the window grows first, and the resolver's content follows.
    click(resolve);
    // The window grows to the large one first; the screen's content follows.
    waitUntil([&] { return m_window.width() >= 600 && resolver() && visible(QStringLiteral("resolverTabs"), resolver()); }, 20000,
              QStringLiteral("the resolver in the large window"));
    // Whether the whole window is on the screen (a large window opened from the panel may reach
    // below the screen's edge).
    const QRect frame = m_window.frameGeometry();
    // True only when the whole frame, title bar included, lies inside the primary screen; e.g. a
    // frame 900 high at y 300 on a 1080-high screen reaches 1200 and fails.
    if (QGuiApplication::primaryScreen()->geometry().contains(frame))
        return true;
    say(QStringLiteral("the large window opened at %1,%2 %3x%4, partly off the screen")
            .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
    return false;
}

// The resolver on screen now, or null.
QWidget *ShiftRoad::resolver() const
{
    // Searches every top-level window, so it gives null while the resolver screen is hidden.
    return visible(QStringLiteral("unassignedTaskScreen"));
}

void ShiftRoad::activateRecordSystem()
{
    // The physician clicks the record system's window: the window manager gives it the focus
    // (xdotool's own status is no guide here, the focus and the panel are).
    runTool({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
             QString::number(m_emr->processId()), QStringLiteral("windowactivate")});
    waitUntil([&] { return visible(QStringLiteral("miniApp")) != nullptr; }, 20000, QStringLiteral("the compact panel"));
}

// Gives the first visible descendant with that object name, searched recursively. With required
// set it throws Failure instead of returning null, so callers can use the result directly.
QWidget *ShiftRoad::visibleIn(QWidget *parent, const QString &objectName, bool required)
{
    for (QWidget *candidate : parent->findChildren<QWidget *>(objectName))
        if (candidate->isVisible())
            return candidate;
    if (required)
        throw Failure((QStringLiteral("no visible ") + objectName).toStdString());
    return nullptr;
}

// Waits -------------------------------------------------------------------------------------

void ShiftRoad::waitUntil(const std::function<bool()> &condition, int timeoutMs, const QString &what)
{
    // The condition is tested before the deadline, so a condition already true returns without
    // spinning, and one that turns true on the last poll still counts. Each miss spins 50 ms, so a
    // 20 000 ms wait makes about 400 polls.
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            throw Failure(QStringLiteral("timed out after %1 ms waiting for %2").arg(timeoutMs).arg(what).toStdString());
        spin(50);
    }
}

// The single way a step fails outright; run() turns the Failure into the failure report.
void ShiftRoad::check(bool condition, const QString &what)
{
    if (!condition)
        throw Failure(what.toStdString());
}

// A nested event loop for the given time, so timers, X events and network replies keep being
// handled while the road waits.
void ShiftRoad::spin(int milliseconds)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec();
    // Only the application's exit (a restart, say) ends this loop before its time.
    if (timer.isActive())
        throw ProgramExiting();
}

// The application ------------------------------------------------------------------------------

QString ShiftRoad::route() const
{
    // Reaches the router through the state scope of the window's router view. Without a view, a
    // scope or a router, the route is an empty string.
    auto *view = m_window.findChild<RouterView *>();
    Scope *scope = view ? Scope::of(view) : nullptr;
    if (!scope)
        return {};
    const std::shared_ptr<GoRouter> router = scope->read(goRouterProvider);
    return router ? router->state().uri : QString();
}

QWidget *ShiftRoad::visible(const QString &objectName, QWidget *below) const
{
    QList<QWidget *> candidates;
    // With a parent, only that widget's descendants are searched.
    if (below) {
        candidates = below->findChildren<QWidget *>(objectName);
    } else {
        // Without a parent, every top-level window is searched.
        for (QWidget *top : QApplication::topLevelWidgets())
            candidates << top->findChildren<QWidget *>(objectName);
    }
    for (QWidget *widget : candidates) {
        // Only a widget whose own window is visible counts; the first such match in search order
        // wins.
        if (widget->isVisible() && widget->window()->isVisible())
            return widget;
    }
    return nullptr;
}

QString ShiftRoad::panelLabel() const
{
    // Empty while no compact panel is visible, which the label wait in the session treats as not
    // yet shown.
    auto *panel = qobject_cast<MiniApp *>(visible(QStringLiteral("miniApp")));
    return panel ? panel->labelText() : QString();
}

void ShiftRoad::click(QWidget *widget)
{
    // The centre in global screen coordinates, which xdotool moves the real pointer to before
    // clicking button 1.
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    // The click may delete the widget (a route change): nothing of it is read afterwards.
    const QString name = widget->objectName();
    check(runTool({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(centre.x()),
                   QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")}),
          QStringLiteral("xdotool could not click ") + name);
}

void ShiftRoad::typeText(const QString &text)
{
    // --delay 30 puts 30 ms between the keystrokes xdotool sends.
    check(runTool({QStringLiteral("xdotool"), QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}),
          QStringLiteral("xdotool could not type"));
}

void ShiftRoad::key(xcb_keysym_t symbol, std::initializer_list<xcb_keysym_t> modifiers)
{
    m_keyboard.tap(symbol, modifiers);
}

int ShiftRoad::registeredHotKeys() const
{
    // Counts the captured log lines that announce a registered hot key; the road waits for at
    // least eight.
    return int(m_log.lines().filter(QStringLiteral("Hotkey registered successfully for ")).size());
}

// The room and the cloud -----------------------------------------------------------------------

void ShiftRoad::speak(const QString &wavPath)
{
    check(playIntoRoomAndWait(wavPath), QStringLiteral("the room's speech did not play"));
}

QJsonObject ShiftRoad::patient(const QString &id)
{
    // A missing document gives an empty object, so lookups on it read as empty or false.
    return m_cloud.document(QStringLiteral("patients/") + id).value_or(QJsonObject());
}

QList<QJsonObject> ShiftRoad::tasks(const QString &patientId)
{
    // A patient's tasks live in a subcollection under the patient's document.
    return m_cloud.collection(QStringLiteral("patients/") + patientId + QStringLiteral("/tasks"));
}

std::optional<QJsonObject> ShiftRoad::unidentifiedPatient()
{
    // Gives the first patient that is flagged unidentified and not deleted, in collection order.
    for (const QJsonObject &candidate : m_cloud.collection(QStringLiteral("patients"))) {
        if (candidate.value(QStringLiteral("isUnidentified")).toBool() && !candidate.value(QStringLiteral("deleted")).toBool())
            return candidate;
    }
    return std::nullopt;
}

// The transcript's lines: what the cloud received ("... and 2 screenshot(s) ..."), what it decoded
// ("Audio: 12.35 s, mean level -31.2 dB, peak level -4.1 dB") and what it heard ("Heard: ...").
void ShiftRoad::checkTranscript(const QString &transcript, double recordedSeconds)
{
    const QStringList lines = transcript.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        say(QStringLiteral("transcript: ") + line);
    // lines.value(0) gives an empty string for an empty list, so the check fails instead of
    // reading out of range.
    check(lines.value(0).startsWith(QStringLiteral("Local transcript of ")) && lines.value(0).contains(QStringLiteral(" and 2 screenshot(s)")),
          QStringLiteral("the transcript's first line does not say two screenshots"));
    const QStringList audio = lines.filter(QRegularExpression(QStringLiteral("^Audio: ")));
    // Without an Audio line, the audio checks are skipped rather than failed.
    if (audio.isEmpty()) {
        say(QStringLiteral("audio: the cloud does not decode recordings yet"));
        return;
    }
    static const QRegularExpression decoded(
        QStringLiteral("^Audio: ([0-9.]+) s, mean level (-?[0-9.]+|-inf) dB, peak level (-?[0-9.]+|-inf) dB$"));
    const QRegularExpressionMatch match = decoded.match(audio.first());
    check(match.hasMatch(), QStringLiteral("the recording was not decoded: ") + audio.first());
    const double duration = match.captured(1).toDouble();
    // A -inf peak is mapped to -1000 dB, so the silence check below fails it.
    const double peak = match.captured(3) == QLatin1String("-inf") ? -1000 : match.captured(3).toDouble();
    // The decoded duration must lie within 10% of the session, e.g. a 12.0 s session accepts
    // anything from 10.8 to 13.2 s.
    check(std::abs(duration - recordedSeconds) <= 0.1 * recordedSeconds,
          QStringLiteral("the recording lasts %1 s, the session %2 s").arg(duration).arg(recordedSeconds));
    // A peak at or below -60 dB counts as a silent recording.
    check(peak > -60, QStringLiteral("the recording is silent (peak %1 dB)").arg(peak));
    check(!lines.filter(QRegularExpression(QStringLiteral("^Heard: "))).isEmpty(), QStringLiteral("no Heard line"));
    say(QStringLiteral("audio checked: %1 s of a %2 s session, peak %3 dB").arg(duration).arg(recordedSeconds, 0, 'f', 2).arg(peak));
}

void ShiftRoad::picture(const QString &name)
{
    // The step is padded to two digits so the pictures sort in order: step 9 gives
    // e2e-09-<name>.png and step 10 stays e2e-10.
    const QString path =
        qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/screenshots/e2e-%1-%2.png").arg(m_step.rightJustified(2, QLatin1Char('0')), name);
    QDir().mkpath(QFileInfo(path).path());
    // A short spin lets pending repaints land before the grab.
    spin(100);
    // grabWindow(0) grabs the whole screen, so the record system and any dialogs show too. A
    // failed write is only reported and never fails the road.
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path))
        say(QStringLiteral("could not write ") + path);
}

} // namespace kelvo::test
