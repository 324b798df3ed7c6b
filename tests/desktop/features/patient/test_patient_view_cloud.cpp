// The patient view over the real AI pipeline, the Firestore emulator and the local cloud: a
// session started with "Start Patient" on a seeded patient is stopped and processed, and the
// note fills the open view without a reload while the physician types in another section.
#include "cloud_session_fixture.h"
#include "coro_wait.h"
#include "emr_screenshot.h"
#include "fake_audio_recorder.h"
#include "recording_snackbar_host.h"
#include "seed.h"

#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/recording_service_providers.h"
#include "core/providers/screenshot_handler_provider.h"
#include "core/providers/selected_patient_providers.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_pipeline/cloud_functions_ai_repository.h"
#include "core/providers/firestore_provider.h"
#include "desktop/features/patient/note_section_editor.h"
#include "desktop/features/patient/patient_header.h"
#include "desktop/features/patient/patient_view.h"
#include "desktop/features/recording_indicators/camera_button.h"
#include "platform/system/qsettings_preference_store.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kelvo;

class TestPatientViewCloud : public QObject, public test::CloudSessionFixture
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<QSettingsPreferenceStore> m_store;
    // Shared by every FakeAudioRecorder the factory below builds, so any recorder made during the
    // test reads the same script and file content.
    std::shared_ptr<test::FakeAudioRecorder::Script> m_recorder;
    // Returned by the screenshot override each time it is called; it stays empty until the test
    // sets it, before the session starts.
    std::optional<QByteArray> m_screen;
    // Reset in cleanupTestCase because the snackbar host and its owner are declared after it, so
    // by default they would be destroyed first while the scope still refers to them.
    std::unique_ptr<Scope> m_scope;
    test::RecordingSnackbarHost m_snackbars;
    QObject m_snackbarOwner;

    // Reads the patient's Firestore document through the scope's provider and waits up to 20000 ms
    // on the fixture's clock. It returns only the fields, so a comparison sees the stored values
    // and not the document.
    firestore::Map stored(const QString &patientId)
    {
        return test::waitFor(m_scope->read(firestoreProvider).doc(QStringLiteral("patients/") + patientId).get(), 20000, &clock())
            .data();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If the cloud session cannot start, setup stops here before anything else is built.
        if (!startCloudSession())
            return;
        QString output;
        // Reseeds the local cloud so that the seeded patients exist and the check that history
        // starts empty has known data. The output is printed only when the reseed fails.
        QVERIFY2(cloud().reseed(&output), qPrintable(output));
        m_store = std::make_shared<QSettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_recorder = std::make_shared<test::FakeAudioRecorder::Script>();
        // A 4000-byte recording, so the stopped session has a non-empty file to process.
        m_recorder->fileContent = QByteArray(4000, '\x21');
        m_scope = std::make_unique<Scope>(QList<Override>{
            sharedPreferencesProvider.overrideWithValue(m_store),
            audioRecorderFactoryProvider.overrideWithValue([this]() -> std::unique_ptr<AudioRecorder> {
                return std::make_unique<test::FakeAudioRecorder>(m_recorder);
            }),
            screenshotHandlerProvider.overrideWithValue([this]() -> QCoro::Task<std::optional<QByteArray>> {
                // Copies m_screen at the moment of the call, so the screenshot taken is the one
                // the test set before pressing Start.
                co_return std::optional<QByteArray>(m_screen);
            }),
        });
        m_scope->read(snackbarMessageProvider); // keeps the key, and the host installed in it
        m_scope->read(scaffoldMessengerKeyProvider)->install(&m_snackbars, &m_snackbarOwner);
    }

    // Ends every provider while the members it uses still exist.
    void cleanupTestCase() { m_scope.reset(); }

    void processedNoteFillsTheOpenView()
    {
        const auto &patient = localcloud::samplePatients()[0];
        // The screenshot carries the seeded patient's name as "LAST, FIRST" in capitals, together
        // with the MRN, so it matches the patient whose page is open.
        m_screen = test::emrScreenshot(patient.lastName.toUpper() + QStringLiteral(", ") + patient.firstName.toUpper(), patient.mrn);

        // The patient's page, as the router makes it: a nested scope with the routed id.
        QWidget window;
        // The nested scope inherits every root override, and only the selected patient id is its
        // own.
        Scope page(*m_scope, {selectedPatientIdProvider.overrideWithValue(patient.id)});
        page.attachTo(&window);
        auto *layout = new QVBoxLayout(&window);
        auto *view = new PatientView(&window);
        layout->addWidget(view);
        window.resize(900, 700);
        window.show();
        // The window must be active for the focus checks on the reassessments box to hold.
        QApplication::setActiveWindow(&window);
        QVERIFY(eventually([&] { return view->shown() == PatientView::Shown::Note; }));
        QVERIFY(view->section(QStringLiteral("history"))->text().isEmpty());

        view->header()->startButton()->click();
        QVERIFY(eventually([&] { return m_scope->read(aiIsRecordingProvider); }));
        // The repository is the Cloud Functions one in this setup, and its session id is the key
        // used to find the task after processing.
        auto &ai = static_cast<CloudFunctionsAIRepository &>(*m_scope->read(aiRepositoryProvider));
        const QString sessionId = ai.currentSessionId().value_or(QString());
        QVERIFY(!sessionId.isEmpty());
        QVERIFY(eventually([&] { return view->header()->cameraButton()->isVisible(); }));

        NoteSectionEditor *typing = view->section(QStringLiteral("reassessments"));
        // Focus and text go in before processing, so the test can show that the arriving note
        // neither takes the focus nor overwrites what was typed.
        typing->box()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(typing->box()->hasFocus());
        typing->box()->insertPlainText(QStringLiteral("Rechecked at the bedside"));

        // The negative press stops the recording and hands it to the pipeline. The wait lasts up
        // to 20000 ms.
        test::waitFor(ai.handleNegativeButtonPress(), 20000, &clock());
        QVERIFY(eventually([&] {
            // Only the task whose id matches this session counts, and a missing task keeps the
            // wait going.
            for (const AITask &task : m_scope->read(aiTasksProvider))
                if (task.id() == sessionId)
                    return task.status() == TaskStatus::completed;
            return false;
        }));
        // Both sections must fill in the open view, with no reload, before the stored note is
        // compared.
        QVERIFY(eventually([&] {
            return !view->section(QStringLiteral("history"))->text().isEmpty()
                   && !view->section(QStringLiteral("assessmentAndPlan"))->text().isEmpty();
        }));
        const firestore::Map processed = stored(patient.id);
        QCOMPARE(view->section(QStringLiteral("history"))->text(), processed.value(QStringLiteral("history")).toString());
        // The focus never left the box the physician is typing in.
        QVERIFY(typing->box()->hasFocus());
        QCOMPARE(typing->text(), QStringLiteral("Rechecked at the bedside"));

        // Leaving the section saves the physician's text over the processed one.
        view->section(QStringLiteral("history"))->box()->setFocus(Qt::TabFocusReason);
        // Moving the focus to history makes reassessments lose it, and that triggers the save. The
        // wait reads Firestore until the typed text is stored there.
        QVERIFY(eventually([&] {
            return stored(patient.id).value(QStringLiteral("reassessments")) == firestore::Value("Rechecked at the bedside");
        }));
        // A failed save would show in a snackbar whose text contains "Could not save".
        QVERIFY(m_snackbars.shown.filter(QStringLiteral("Could not save")).isEmpty());
    }
};

QTEST_MAIN(TestPatientViewCloud)
#include "test_patient_view_cloud.moc"
