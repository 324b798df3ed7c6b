// The patient view on the Firestore emulator, shown by the router as the physician reaches it:
// the sections of the stored record and their saves (a list section's lines, what leaving an
// unchanged field writes, typed text kept while the record changes, a failed save), a missing
// patient, a route change from one patient to another with a focused section, the
// demographics editor and the patient's task history.
#include "fake_ai_repository.h"
#include "fake_input.h"
#include "fake_window_manager.h"
#include "../../router/gate_fixture.h"
#include "recording_snackbar_host.h"
#include "storage_test_fixture.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/selected_patient_providers.h"
#include "core/providers/snackbar_provider.h"
#include "desktop/features/patient/edit_demographics_dialog.h"
#include "desktop/features/patient/note_section_editor.h"
#include "desktop/features/patient/patient_header.h"
#include "desktop/features/patient/patient_tasks_dialog.h"
#include "desktop/features/patient/patient_view.h"
#include "desktop/features/patient/unidentified_recording_view.h"
#include "desktop/features/recording_indicators/camera_button.h"
#include "core/providers/screenshot_controller.h"
#include "desktop/features/recording_indicators/recording_avatar.h"
#include "desktop/hot_keys/hot_key_ports.h"
#include "desktop/hot_keys/note_text.h"
#include "desktop/router/go_router.h"
#include "desktop/router/overlay_nav_scaffold.h"
#include "desktop/widgets/loading_overlay.h"
#include "desktop/router/router_view.h"
#include "desktop/widgets/plain_label.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::test;
using firestore::Array;
using firestore::Map;
using firestore::Timestamp;
using firestore::Value;

namespace {

const QString kPhysician = physician().uid;

// The ID token of whoever the test names at each call: another physician's token makes the
// rules refuse the writes, while the live listeners opened before carry on.
class SwitchableTokens final : public firestore::TokenSource
{
public:
    QString uid = kPhysician;
    QCoro::Task<QString> token(bool) override { co_return emulatorIdToken(storageProject, uid); }
};

Map patientDoc(const QString &firstName, const QString &mrn)
{
    return {{"attachedProviders", Array{kPhysician}}, {"firstName", firstName}, {"lastName", "Doe"}, {"mrn", mrn}};
}

} // namespace

class TestPatientView : public QObject
{
    Q_OBJECT

    StorageEmulator m_storage;
    std::shared_ptr<FakeConnectivityMonitor> m_monitor;
    std::shared_ptr<SwitchableTokens> m_tokens;
    std::shared_ptr<FakeAIRepository> m_pipeline;
    std::shared_ptr<InputRecording> m_input;
    std::unique_ptr<Scope> m_scope;
    std::unique_ptr<QWidget> m_window;
    RouterView *m_router = nullptr;
    RecordingSnackbarHost m_snackbars;
    std::unique_ptr<QObject> m_snackbarOwner;

    GoRouter &router() { return *m_scope->read(goRouterProvider); }
    firestore::Firestore &admin() { return *m_storage.admin; }

    Map stored(const QString &patientId) { return run(admin().doc("patients/" + patientId).get()).data(); }

    // The patient view of the route now on screen, once its note (or another state) shows.
    PatientView *view() { return m_router->content() ? m_router->content()->findChild<PatientView *>() : nullptr; }

    PatientView *open(const QString &patientId, PatientView::Shown shown = PatientView::Shown::Note)
    {
        router().go("/" + patientId);
        bool reached = QTest::qWaitFor([&] { return view() && view()->shown() == shown; }, 10000);
        if (!reached)
            qWarning("the view of %s did not reach its state", qPrintable(patientId));
        return reached ? view() : nullptr;
    }

    static void type(NoteSectionEditor *section, const QString &text)
    {
        section->box()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        section->box()->selectAll();
        section->box()->insertPlainText(text);
    }

    // Moves the focus to `other` (so `section` loses it).
    static void leaveTo(QWidget *other)
    {
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_storage.start(), qPrintable(m_storage.errorString()));
    }

    void init()
    {
        QVERIFY(m_storage.clear());
        run(admin().doc("patients/A").set(patientDoc("Ann", "M-100")));
        run(admin().doc("patients/B").set(patientDoc("Bob", "M-200")));

        WindowManager::setInstance(std::make_shared<FakeWindowManager>());
        m_monitor = std::make_shared<FakeConnectivityMonitor>();
        m_tokens = std::make_shared<SwitchableTokens>();
        m_pipeline = std::make_shared<FakeAIRepository>();
        m_input = std::make_shared<InputRecording>();
        auto signedIn = std::make_shared<SignedInUser>();
        signedIn->user = physician();
        HotKeyPorts ports;
        ports.clipboard = std::make_shared<FakeClipboardWriter>(m_input);
        QList<Override> overrides = gateOverrides(m_monitor);
        overrides += hotKeyPortsProvider.overrideWithValue(ports);
        overrides += {firestoreProvider.overrideWithValue(firestore::Firestore(emulatorSettings(m_storage.port(), m_tokens))),
                      authRepositoryProvider.overrideWithValue(std::static_pointer_cast<AuthRepository>(signedIn)),
                      aiRepositoryProvider.overrideWithValue(std::static_pointer_cast<AIRepository>(m_pipeline))};
        m_scope = std::make_unique<Scope>(overrides);
        passAllGates(*m_scope, *m_monitor);
        m_snackbars.shown.clear();
        m_snackbarOwner = std::make_unique<QObject>();
        m_scope->read(snackbarMessageProvider); // keeps the key, and the host installed in it
        m_scope->read(scaffoldMessengerKeyProvider)->install(&m_snackbars, m_snackbarOwner.get());

        m_window = std::make_unique<QWidget>();
        m_scope->attachTo(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_router = new RouterView(m_window.get());
        layout->addWidget(m_router);
        m_window->resize(900, 700);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QCoreApplication::processEvents();
    }

    void cleanup()
    {
        m_window.reset();
        m_scope.reset();
        m_snackbarOwner.reset();
        WindowManager::setInstance(nullptr);
        QCoreApplication::processEvents();
        m_storage.endCase();
    }

    // The header and the six sections show the stored record: a list's lines joined, an
    // absent field empty; "Start Patient" starts a session on this patient.
    void showsTheStoredRecord()
    {
        run(admin().doc("patients/A").update({{"history", "Chest pain"}, {"ros", Array{"a", "", "b"}}, {"procedures", ""}}));
        PatientView *v = open("A");
        QVERIFY(v);
        QCOMPARE(v->header()->nameValue()->text(), QStringLiteral("Doe, Ann"));
        QCOMPARE(v->header()->mrnValue()->text(), QStringLiteral("M-100"));
        QStringList titles;
        for (NoteSectionEditor *section : v->sections())
            titles << section->titleLabel()->text();
        QCOMPARE(titles, (QStringList{"History:", "Review of Systems:", "Physical Exam:", "Procedures:", "Reassessment:",
                                      "Assessment and Plan:"}));
        QCOMPARE(v->section("history")->text(), QStringLiteral("Chest pain"));
        QCOMPARE(v->section("ros")->text(), QStringLiteral("a\n\nb"));
        QCOMPARE(v->section("physicalExam")->text(), QString());
        QVERIFY(v->header()->startButton()->isVisible());
        QVERIFY(!v->header()->cameraButton()->isVisible());

        v->header()->startButton()->click();
        QTRY_COMPARE(m_pipeline->started, QStringList{"A"});

        // "Copy Full Note" puts the whole note on the clipboard; a clipboard that cannot be
        // taken is told.
        v->copyNoteButton()->click();
        QTRY_VERIFY(!m_input->clipboardText.isEmpty());
        QCOMPARE(m_input->clipboardText, wholeNoteText(NoteSections::of(*m_scope->read(patientProvider("A")).valueOrNull())));
        QVERIFY(m_input->clipboardText.contains("Chest pain"));
        m_input->failingClipboardWrites = 1;
        v->copyNoteButton()->click();
        QTRY_VERIFY(m_snackbars.shown.contains("Could not copy the note."));

        // A session on the patient: the camera and the avatar, whose click stops it.
        m_scope->notifier(aISelectedPatientIdProvider).setState(QStringLiteral("A"));
        QTRY_VERIFY(v->header()->cameraButton()->isVisible());
        QVERIFY(v->header()->avatar()->isVisible());
        QVERIFY(!v->header()->startButton()->isVisible());
        QTest::mouseClick(v->header()->avatar(), Qt::LeftButton);
        QTRY_COMPARE(m_pipeline->negativePresses, 1);

        // A screenshot covers the window with the loading overlay until it is taken.
        LoadingOverlay *overlay = OverlayNavScaffold::overlayOf(v);
        QVERIFY(overlay);
        m_scope->notifier(screenshotControllerProvider).setState(true);
        QTRY_VERIFY(overlay->isOverlayVisible());
        m_scope->notifier(screenshotControllerProvider).setState(false);
        QTRY_VERIFY(!overlay->isOverlayVisible());
    }

    // A Review of Systems of three lines (a, an empty line, b) is written as a list of three.
    // Showing the note does not bring the AI pipeline (and its task queue) into being; the save
    // tells it.
    void listSectionSavedAsLines()
    {
        PatientView *v = open("A");
        QVERIFY(v);
        QVERIFY(!m_scope->contains(aiRepositoryProvider));
        type(v->section("ros"), "a\n\nb");
        leaveTo(v->section("history")->box());
        QTRY_COMPARE_WITH_TIMEOUT(stored("A").value("ros"), Value(Array{"a", "", "b"}), 10000);
        QTRY_COMPARE(m_pipeline->sectionSaves, 1);
        QCOMPARE(v->section("ros")->text(), QStringLiteral("a\n\nb"));
    }

    void leavingUnchanged_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<Value>("storedValue"); // null: absent
        QTest::addColumn<Value>("written");     // null: nothing
        QTest::newRow("absent text: the empty text") << "history" << Value() << Value("");
        QTest::newRow("absent list: one empty line") << "physicalExam" << Value() << Value(Array{""});
        QTest::newRow("stored text") << "assessmentAndPlan" << Value("Admit") << Value();
        QTest::newRow("stored empty list") << "ros" << Value(Array{}) << Value();
        QTest::newRow("stored empty text") << "procedures" << Value("") << Value();
    }

    // Focusing a section and leaving it unchanged writes nothing, unless nothing is stored.
    void leavingUnchanged()
    {
        QFETCH(QString, field);
        QFETCH(Value, storedValue);
        QFETCH(Value, written);
        if (!storedValue.isNull())
            run(admin().doc("patients/A").update({{field, storedValue}}));
        PatientView *v = open("A");
        QVERIFY(v);
        QTRY_COMPARE(v->section(field)->text(), storedValue.isArray() ? QString() : storedValue.toString());
        v->section(field)->box()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        leaveTo(v->header()->startButton());
        if (written.isNull()) {
            QTest::qWait(1500);
            QCOMPARE(m_pipeline->sectionSaves, 0);
            QCOMPARE(stored("A").value(field), storedValue);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(stored("A").value(field), written, 10000);
            QTRY_COMPARE(m_pipeline->sectionSaves, 1);
        }
    }

    // While the physician types in one section the record changes (the cloud fills in the
    // note): the others take the stored values at once, the focused one keeps the typed text,
    // which is saved when it loses the focus.
    void focusedSectionKeepsTypedText()
    {
        PatientView *v = open("A");
        QVERIFY(v);
        type(v->section("history"), "typed by the physician");
        run(admin().doc("patients/A").update({{"history", "from the cloud"}, {"ros", Array{"cough"}}}));
        QTRY_COMPARE_WITH_TIMEOUT(v->section("ros")->text(), QStringLiteral("cough"), 10000);
        QCOMPARE(v->section("history")->text(), QStringLiteral("typed by the physician"));
        leaveTo(v->section("procedures")->box());
        QTRY_COMPARE_WITH_TIMEOUT(stored("A").value("history"), Value("typed by the physician"), 10000);
        QCOMPARE(v->section("history")->text(), QStringLiteral("typed by the physician"));
    }

    // A refused write says which section it could not save and keeps the typed text, also
    // when another change of the record arrives; leaving it again once writes pass saves it.
    void failedSaveKeepsText()
    {
        PatientView *v = open("A");
        QVERIFY(v);
        m_tokens->uid = QStringLiteral("intruder");
        type(v->section("reassessments"), "better after fluids");
        leaveTo(v->header()->startButton());
        QTRY_VERIFY_WITH_TIMEOUT(m_snackbars.shown.contains(QStringLiteral("Could not save Reassessment")), 10000);
        QCOMPARE(v->section("reassessments")->text(), QStringLiteral("better after fluids"));
        QVERIFY(v->section("reassessments")->holdsUnsavedText());

        run(admin().doc("patients/A").update({{"history", "later"}}));
        QTRY_COMPARE_WITH_TIMEOUT(v->section("history")->text(), QStringLiteral("later"), 10000);
        QCOMPARE(v->section("reassessments")->text(), QStringLiteral("better after fluids"));

        m_tokens->uid = kPhysician;
        v->section("reassessments")->box()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        leaveTo(v->header()->startButton());
        QTRY_COMPARE_WITH_TIMEOUT(stored("A").value("reassessments"), Value("better after fluids"), 10000);
        QTRY_VERIFY(!v->section("reassessments")->holdsUnsavedText());
    }

    // The route moves from A to B while a section of A has the focus: the text lands in A and
    // nothing in B, whose view starts from B's record.
    void routeChangeSavesToThePatientTypedFor()
    {
        PatientView *a = open("A");
        QVERIFY(a);
        type(a->section("history"), "for Ann only");
        PatientView *b = open("B");
        QVERIFY(b);
        QVERIFY(a != b);
        QTRY_COMPARE_WITH_TIMEOUT(stored("A").value("history"), Value("for Ann only"), 10000);
        QCOMPARE(b->section("history")->text(), QString());
        leaveTo(b->header()->startButton());
        QTest::qWait(1000);
        QVERIFY(!stored("B").contains("history"));
        QCOMPARE(m_pipeline->sectionSaves, 1);
    }

    // A patient that does not exist is no patient: "Patient not found." without the note,
    // the editor or "Start Patient"; the page leaves for /0, unless a session runs.
    void missingPatient_data()
    {
        QTest::addColumn<bool>("session");
        QTest::newRow("no session: leaves") << false;
        QTest::newRow("a session runs: stays") << true;
    }

    void missingPatient()
    {
        QFETCH(bool, session);
        QVERIFY(open("A"));
        if (session)
            m_scope->notifier(aISelectedPatientIdProvider).setState(QStringLiteral("A"));
        // A page of its own for the missing patient, as the router would make it.
        auto page = std::make_unique<QWidget>();
        Scope pageScope(*m_scope, {selectedPatientIdProvider.overrideWithValue(QStringLiteral("gone"))});
        pageScope.attachTo(page.get());
        auto *v = new PatientView(page.get());
        page->show();
        QTRY_COMPARE_WITH_TIMEOUT(v->shown(), PatientView::Shown::NotFound, 10000);
        QCOMPARE(v->messageLabel()->text(), QStringLiteral("Patient not found."));
        QVERIFY(!v->header()->isVisible());
        QVERIFY(!v->copyNoteButton()->isVisible());
        if (session) {
            QTest::qWait(300);
            QCOMPARE(router().state().uri, QStringLiteral("/A"));
        } else {
            QTRY_COMPARE(router().state().uri, QStringLiteral("/0"));
        }
        page.reset();
        QVERIFY(!run(admin().doc("patients/gone").get()).exists());
    }

    // The placeholder of a running session shows the recording view; once the session is
    // cleared the page leaves for /0.
    void placeholderWhileRecording()
    {
        Map placeholder = patientDoc("", "");
        placeholder.insert("isUnidentified", true);
        run(admin().doc("patients/U").set(placeholder));
        m_scope->notifier(aISelectedPatientIdProvider).setState(QStringLiteral("U"));
        PatientView *v = open("U", PatientView::Shown::Recording);
        QVERIFY(v);
        QVERIFY(v->recordingView()->isVisible());
        m_scope->notifier(aISelectedPatientIdProvider).setState(std::nullopt);
        QTRY_COMPARE(router().state().uri, QStringLiteral("/0"));
    }

    void demographics_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("mrn");
        QTest::addColumn<bool>("saves");
        QTest::newRow("cleared MRN is null") << "Ann" << "Doe" << "  " << true;
        QTest::newRow("cleared first name beside a last name") << "" << " Roe " << "M-1" << true;
        QTest::newRow("blanks only in both names") << "  " << " " << "M-1" << false;
    }

    // The editor checks for a name, writes trimmed texts and nulls for cleared fields, and
    // closes after the save.
    void demographics()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, mrn);
        QFETCH(bool, saves);
        PatientView *v = open("A");
        QVERIFY(v);
        v->header()->editButton()->click();
        QPointer<EditDemographicsDialog> dialog;
        QTRY_VERIFY((dialog = v->findChild<EditDemographicsDialog *>()));
        QCOMPARE(dialog->mrn()->text(), QStringLiteral("M-100"));
        dialog->firstName()->setText(first);
        dialog->lastName()->setText(last);
        dialog->mrn()->setText(mrn);
        dialog->phone()->setText(QStringLiteral(" 555 "));
        dialog->saveButton()->click();
        if (!saves) {
            QCOMPARE(m_snackbars.shown, QStringList{"Enter at least a first or last name."});
            QVERIFY(dialog && dialog->isVisible());
            QTest::qWait(500);
            QCOMPARE(stored("A").value("firstName"), Value("Ann"));
            return;
        }
        QVERIFY(dialog->isSaving());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        const Map doc = stored("A");
        QCOMPARE(doc.value("firstName"), Value(first.trimmed()));
        QCOMPARE(doc.value("lastName"), Value(last.trimmed()));
        QCOMPARE(doc.value("mrn"), mrn.trimmed().isEmpty() ? Value(nullptr) : Value(mrn.trimmed()));
        QVERIFY(doc.contains("birthdate"));
        QCOMPARE(doc.value("birthdate"), Value(nullptr));
        QCOMPARE(doc.value("phone"), Value("555"));
        QTRY_COMPARE(v->header()->nameValue()->text(), QStringLiteral("%1, %2").arg(last.trimmed(), first.trimmed()));
    }

    // A refused demographics save says so, keeps the dialog and its values, and lets the
    // physician try again.
    void demographicsSaveFails()
    {
        PatientView *v = open("A");
        QVERIFY(v);
        m_tokens->uid = QStringLiteral("intruder");
        v->header()->editButton()->click();
        QPointer<EditDemographicsDialog> dialog;
        QTRY_VERIFY((dialog = v->findChild<EditDemographicsDialog *>()));
        dialog->firstName()->setText(QStringLiteral("Anna"));
        dialog->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_snackbars.shown.contains(QStringLiteral("Failed to save demographics.")), 10000);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(dialog->saveButton()->isEnabled());
        QCOMPARE(dialog->firstName()->text(), QStringLiteral("Anna"));
        dialog->reject();
    }

    // The Tasks dialog lists the patient's tasks, newest first, each with its time and status,
    // error, transcript and note updates; a patient without tasks says so.
    void tasksDialog()
    {
        const QDateTime older(QDate(2026, 3, 5), QTime(9, 5));
        const QDateTime newer(QDate(2026, 3, 6), QTime(14, 30));
        run(admin().doc("patients/A/tasks/t1").set(
            {{"userId", kPhysician}, {"patientId", "A"}, {"patientName", "Doe, Ann"}, {"status", "completed"},
             {"createdAt", Timestamp::fromDateTime(older)}, {"transcript", "Patient reports pain."},
             {"noteUpdates", Map{{"history", "HPI text"}, {"ros", Array{"a", "b"}}, {"customKey", "x"}}}}));
        run(admin().doc("patients/A/tasks/t2").set({{"userId", kPhysician}, {"patientId", "A"}, {"patientName", "Doe, Ann"},
                                                   {"status", "error"}, {"createdAt", Timestamp::fromDateTime(newer)},
                                                   {"errorMessage", "upload failed"}, {"transcript", ""}}));
        PatientView *v = open("A");
        QVERIFY(v);
        v->viewTasksButton()->click();
        QPointer<QDialog> dialog;
        QTRY_VERIFY((dialog = v->findChild<QDialog *>(QStringLiteral("patientTasksDialog"))));
        auto *list = dialog->findChild<PatientTasksList *>();
        QTRY_COMPARE_WITH_TIMEOUT(list->blocks().size(), 2, 10000);
        const auto texts = [](QWidget *block) {
            QStringList all;
            for (PlainLabel *label : block->findChildren<PlainLabel *>())
                all << label->text();
            return all;
        };
        const QStringList first = texts(list->blocks().at(0));
        QCOMPARE(first.value(0), QStringLiteral("2026-03-06 14:30  •  error"));
        QVERIFY(first.contains("Error: upload failed"));
        QVERIFY(!first.contains("Transcript"));
        const QStringList second = texts(list->blocks().at(1));
        QCOMPARE(second.value(0), QStringLiteral("2026-03-05 09:05  •  completed"));
        QVERIFY(second.contains("Transcript"));
        QVERIFY(second.contains("Patient reports pain."));
        QVERIFY(second.contains("HPI: "));
        QVERIFY(second.contains("ROS: "));
        QVERIFY(second.contains("[a, b]"));
        QVERIFY(second.contains("customKey: "));
        dialog->findChild<QPushButton *>(QStringLiteral("closeTasksButton"))->click();
        QTRY_VERIFY(!dialog);

        PatientView *b = open("B");
        QVERIFY(b);
        b->viewTasksButton()->click();
        QTRY_VERIFY((dialog = b->findChild<QDialog *>(QStringLiteral("patientTasksDialog"))));
        list = dialog->findChild<PatientTasksList *>();
        QTRY_COMPARE_WITH_TIMEOUT(list->message(), QStringLiteral("No tasks for this patient."), 10000);
        dialog->reject();
    }

    void fmtPadsAllButTheYear()
    {
        QCOMPARE(fmt(QDateTime(QDate(2026, 3, 5), QTime(9, 5))), QStringLiteral("2026-03-05 09:05"));
        QCOMPARE(fmt(QDateTime(QDate(987, 12, 31), QTime(23, 59))), QStringLiteral("987-12-31 23:59"));
    }
};

QTEST_MAIN(TestPatientView)
#include "test_patient_view.moc"
