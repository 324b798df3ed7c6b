// Pictures of the patient view with a filled note, during a session, for a missing patient,
// and of its demographics editor and Tasks dialog, in the light and the dark theme, on a
// display of the program's own: build/screenshots/patient-<state>-<light|dark>.png. The
// record and the tasks are given; nothing is written.
#include "fake_ai_repository.h"
#include "screen_pictures.h"
#include "storage_test_fixture.h"
#include "x11_display.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/patient_tasks_provider.h"
#include "core/providers/selected_patient_providers.h"
#include "desktop/features/patient/edit_demographics_dialog.h"
#include "desktop/features/patient/note_section_editor.h"
#include "desktop/features/patient/patient_tasks_dialog.h"
#include "desktop/features/patient/patient_view.h"
#include "desktop/router/overlay_nav_scaffold.h"
#include "desktop/widgets/active_theme.h"
#include "platform/async/manual_clock.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace kelvo;
using namespace std::chrono_literals;

// Writes screenshots of the patient view and its dialogs, once per theme, and checks how many were
// written. Each data row applies a theme and then builds three throwaway pages. Each page's scope
// streams a fixed record and a fixed task list, so what is pictured never depends on stored data.
// All pictures go through one ScreenPictures writer that is driven by a manual clock installed for
// the whole test case. Declaring Brightness as a metatype is what lets it serve as a QTest data
// column and be read with QFETCH.
Q_DECLARE_METATYPE(kelvo::Brightness)

namespace {

// A record with every note section filled. Its id "A" is the id that the during-session picture
// later sets as the session's patient.
Patient filledPatient()
{
    return Patient({
        .id = QStringLiteral("A"),
        .mrn = QStringLiteral("10045821"),
        .firstName = QStringLiteral("Anna"),
        .lastName = QStringLiteral("Smith"),
        .birthdate = QStringLiteral("1961-04-12"),
        .history = QStringLiteral("64-year-old woman with two hours of substernal chest pressure radiating to the left arm, "
                                  "began at rest, associated with diaphoresis and nausea. No prior cardiac history."),
        .ros = QStringList{QStringLiteral("Constitutional: diaphoresis, no fever."),
                           QStringLiteral("Cardiovascular: chest pressure, no palpitations."),
                           QStringLiteral("Respiratory: mild dyspnea, no cough.")},
        .physicalExam = QStringList{QStringLiteral("General: anxious, diaphoretic."), QStringLiteral("Heart: regular rhythm, no murmur."),
                                    QStringLiteral("Lungs: clear bilaterally.")},
        .procedures = QStringLiteral("12-lead ECG at bedside."),
        .reassessments = QStringLiteral("Pain 3/10 after nitroglycerin."),
        .assessmentAndPlan = QStringLiteral("Suspected acute coronary syndrome. Aspirin given, troponin pending, cardiology consulted."),
    });
}

// One completed task and one failed task for patient "A". The failed task is created later (10:40
// against 09:05) and is returned first.
QList<AITask> sampleTasks()
{
    AITaskFields done;
    done.id = QStringLiteral("t1");
    done.patientId = QStringLiteral("A");
    done.patientName = QStringLiteral("Smith, Anna");
    done.status = TaskStatus::completed;
    done.createdAt = LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 5), QTime(9, 5)));
    done.transcript = QStringLiteral("Patient reports chest pressure for two hours, worse on exertion.");
    done.noteUpdates = firestore::Map{{QStringLiteral("history"), firestore::Value(QStringLiteral("Chest pressure for two hours."))},
                                      {QStringLiteral("ros"), firestore::Value(firestore::Array{QStringLiteral("Diaphoresis"),
                                                                                               QStringLiteral("Nausea")})}};
    AITaskFields failed;
    failed.id = QStringLiteral("t2");
    failed.patientId = QStringLiteral("A");
    failed.patientName = QStringLiteral("Smith, Anna");
    failed.status = TaskStatus::error;
    failed.createdAt = LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 5), QTime(10, 40)));
    failed.errorMessage = QStringLiteral("Failed to create audio.");
    return {AITask(failed), AITask(done)};
}

} // namespace

class TestPatientPictures : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    // Installs the manual clock for the test case. It is declared after m_clock, so it is
    // destroyed before the clock it refers to.
    std::unique_ptr<ScopedClock> m_installed;
    // Holds a reference to *m_clock. Because it is declared after the clock, it is destroyed
    // first.
    std::unique_ptr<test::ScreenPictures> m_pictures;

    // The patient's page: the view in the page frame, in a scope whose record and tasks are given.
    struct Page
    {
        // Members initialise in declaration order: record, tasks, root, scope. The page scope's
        // overrides use record and tasks, and the scope is built on root, so that order must hold.
        // Root supplies Firestore, a signed-in user and a fake AI repository. The page scope fixes
        // the selected patient, the record stream and the task stream.
        explicit Page(const Patient &patient)
            : record(patientProvider(patient.id()))
            , tasks(patientTasksProvider(patient.id()))
            , root({firestoreProvider.overrideWithValue(firestore::Firestore(test::emulatorSettings(9, QStringLiteral("none")))),
                    authRepositoryProvider.overrideWithValue(std::shared_ptr<AuthRepository>(std::make_shared<test::SignedInUser>())),
                    aiRepositoryProvider.overrideWithValue(std::shared_ptr<AIRepository>(std::make_shared<test::FakeAIRepository>()))})
            , scope(root, {selectedPatientIdProvider.overrideWithValue(patient.id()),
                           record.overrideWith([patient](Ref &) { return Stream<Patient>::value(patient); }),
                           tasks.overrideWith(
                               [](Ref &) { return Stream<QList<AITask>>::value(sampleTasks()); })})
        {
            // The window paints its palette's background, so each theme's colour appears in the
            // pictures.
            window.setAutoFillBackground(true);
            scope.attachTo(&window);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            view = new PatientView;
            layout->addWidget(new OverlayNavScaffold(view));
            // This size is the size of each page picture.
            window.resize(820, 760);
        }

        // The family's members for this patient, kept so that the view's reads find the overridden ones.
        StreamProvider<Patient> record;
        StreamProvider<QList<AITask>> tasks;
        // Root must precede scope, which is built on it. The window is declared last, so it and
        // the view inside it are destroyed while both scopes still exist.
        Scope root;
        Scope scope;
        QWidget window;
        // The window's layout owns the view; this is only a pointer to reach it.
        PatientView *view = nullptr;
    };

    // Passes the optional preparation step and a fixed 400 ms to the writer. QVERIFY stops only
    // this helper on failure, not the calling slot.
    void picture(const QString &name, Brightness brightness, QWidget *page, const std::function<void()> &prepare = {})
    {
        QVERIFY(m_pictures->write(name, brightness, page, prepare, 400ms));
    }

private slots:
    void initTestCase()
    {
        // The clock has to exist before ScopedClock and ScreenPictures, since both take it by
        // reference.
        m_clock = std::make_unique<ManualClock>();
        m_installed = std::make_unique<ScopedClock>(*m_clock);
        m_pictures = std::make_unique<test::ScreenPictures>(QStringLiteral("patient"), *m_clock);
    }

    void cleanupTestCase()
    {
        // The last row applied the dark theme, so the light theme is restored here. The expected
        // count is 2 rows × 6 pictures = 12.
        applyTheme(buildAppTheme(Brightness::Light));
        QCOMPARE(m_pictures->written(), 2 * 6);
    }

    void pictures_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    void pictures()
    {
        QFETCH(Brightness, brightness);
        // The theme is applied before any page is built, so every widget is created under it.
        applyTheme(buildAppTheme(brightness));
        {
            Page page(filledPatient());
            // Focuses the Reassessment section so the picture shows a focused editor.
            picture(QStringLiteral("view-filled-note"), brightness, &page.window, [&] {
                page.view->section(QStringLiteral("reassessments"))->box()->setFocus();
            });
            QCOMPARE(page.view->shown(), PatientView::Shown::Note);
            // Starting a session on "A", the page's own patient, turns the header into its
            // during-session state.
            picture(QStringLiteral("view-during-session"), brightness, &page.window,
                    [&] { page.root.notifier(aISelectedPatientIdProvider).setState(QStringLiteral("A")); });

            // Parented to the view and deleted explicitly, so it is gone before the next dialog is
            // pictured.
            auto *dialog = new EditDemographicsDialog(filledPatient(), page.view);
            picture(QStringLiteral("edit-demographics"), brightness, dialog);
            dialog->close();
            delete dialog;

            QDialog *tasks = showTasksDialog(page.view, filledPatient());
            picture(QStringLiteral("tasks-dialog"), brightness, tasks);
            tasks->close();
        }
        {
            // An unidentified placeholder "U" with a running session on "U" shows the recording
            // view, not the note.
            Page placeholder(Patient({.id = QStringLiteral("U"), .isUnidentified = true}));
            placeholder.root.notifier(aISelectedPatientIdProvider).setState(QStringLiteral("U"));
            picture(QStringLiteral("view-recording-placeholder"), brightness, &placeholder.window);
            QCOMPARE(placeholder.view->shown(), PatientView::Shown::Recording);
        }
        {
            // The empty patient stands for a record that cannot be found, so the view shows
            // NotFound.
            Page missing(Patient::empty());
            missing.root.notifier(aISelectedPatientIdProvider).setState(QStringLiteral("B")); // no leaving for /0
            picture(QStringLiteral("view-not-found"), brightness, &missing.window);
            QCOMPARE(missing.view->shown(), PatientView::Shown::NotFound);
        }
    }
};

// Runs the test class on its own display of 1400 × 1200, which fits both the 820 × 760 page and
// its dialogs.
KELVO_X11_PICTURES_MAIN_SIZED(TestPatientPictures, 1400, 1200)
#include "test_patient_pictures.moc"
