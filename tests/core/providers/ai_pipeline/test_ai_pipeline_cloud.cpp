// The AI pipeline end to end on the Firestore emulator and the local cloud: the signed-in test
// physician's sessions write real task documents, which the queue sends to processAiTaskV2.
// The pipeline runs on its real ports; only the recorder under the task recorder service and
// the screen are stand-ins, and time is a manual clock that the waits below drive.
#include "cloud_session_fixture.h"
#include "emr_screenshot.h"
#include "fake_audio_recorder.h"
#include "seed.h"

#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/device_id_provider.h"
#include "core/providers/recording_service_providers.h"
#include "core/providers/screenshot_handler_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/firestore_provider.h"
#include "core/providers/storage_repository_provider.h"
#include "platform/async/manual_clock.h"
#include "platform/log/console_log.h"
#include "platform/system/qsettings_preference_store.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kelvo;

namespace {

// Log prefix ahead of each snackbar message; snackBars keeps only the lines that begin with it and
// the text after it is what the tests compare.
const QString snackLine = QStringLiteral("[SnackbarMessenger] ScaffoldMessengerState is null, message: ");

// Returns the shown messages in the order they were captured, each with the prefix cut off, or an
// empty list when nothing was shown. Callers compare whole lists, so order and repeats both
// matter.
QStringList snackBars(const ConsoleLogCapture &log)
{
    QStringList shown;
    for (const QString &line : log.lines())
        if (line.startsWith(snackLine))
            shown << line.mid(snackLine.size());
    return shown;
}

} // namespace

// Each test gets a reseeded cloud, a new preference store and a new provider scope, while the
// fixture's cloud session is started once for the whole case.
class TestAiPipelineCloud : public QObject, public test::CloudSessionFixture
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Preferences backed by prefs.ini inside m_dir. A new store object is made in each init, but
    // the directory lives as long as the test object.
    std::shared_ptr<QSettingsPreferenceStore> m_store;
    // Script shared with every FakeAudioRecorder the factory creates, so a test changes
    // fileContent before a recording starts, as the error-task test does.
    std::shared_ptr<test::FakeAudioRecorder::Script> m_recorder;
    // What the screenshot handler returns. It is nullopt after init until a test shows a screen.
    std::optional<QByteArray> m_screen;
    // Scope holding all overrides for one test; cleanup destroys it before the store.
    std::unique_ptr<Scope> m_scope;

    // Reads the repository from the scope and casts it to the cloud implementation for its press
    // and session methods. Some tests call it only for this read, before waiting on tasks that
    // were already written.
    CloudFunctionsAIRepository &ai() { return static_cast<CloudFunctionsAIRepository &>(*m_scope->read(aiRepositoryProvider)); }

    // Searches the task list as read at this moment and returns nullopt when the id is absent. The
    // waits below poll it.
    std::optional<AITask> listed(const QString &taskId)
    {
        for (const AITask &task : m_scope->read(aiTasksProvider))
            if (task.id() == taskId)
                return task;
        return std::nullopt;
    }

    // False both when the task is missing and when it has another status, so a wait on it keeps
    // polling until the task appears with that status.
    bool listedWith(const QString &taskId, TaskStatus status)
    {
        const std::optional<AITask> task = listed(taskId);
        return task && task->status() == status;
    }

    // Builds the screen as "LAST, FIRST" in upper case plus the MRN. For example, lastName "Lee"
    // and firstName "Ana" give "LEE, ANA".
    void showPatient(const localcloud::SamplePatient &patient)
    {
        m_screen = test::emrScreenshot(patient.lastName.toUpper() + QStringLiteral(", ") + patient.firstName.toUpper(),
                                       patient.mrn);
    }

    // A name and MRN that the tests expect to match no seeded patient, so identification falls
    // back to a placeholder.
    void showUnknownPatient() { m_screen = test::emrScreenshot(QStringLiteral("DOE, ALEX"), QStringLiteral("99999999")); }

    // Reads the patients document straight from Firestore, apart from the task list, to see
    // whether a placeholder was written or removed.
    bool patientExists(const QString &patientId)
    {
        return run(m_scope->read(firestoreProvider).collection(QStringLiteral("patients")).doc(patientId).get()).exists();
    }

    // Runs a whole first press on the screen shown and stops it; the queued task's id.
    QString recordFirstPressSession()
    {
        run(ai().handlePositiveButtonPress());
        const std::optional<QString> session = ai().currentSessionId();
        // A press that opened no session leaves nothing to stop; the empty id then matches no
        // listed task.
        if (session)
            run(ai().handleNegativeButtonPress());
        return session.value_or(QString());
    }

private Q_SLOTS:
    // The cloud session is started once and reused by every test.
    void initTestCase() { startCloudSession(); }

    void init()
    {
        QString output;
        // Restores the seed data before each test, so statuses and placeholder patients from an
        // earlier test do not carry over; the reseed output is printed on failure.
        QVERIFY2(cloud().reseed(&output), qPrintable(output));
        m_store = std::make_shared<QSettingsPreferenceStore>(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_recorder = std::make_shared<test::FakeAudioRecorder::Script>();
        // 4000 non-empty bytes, so a stop finds audio to send.
        m_recorder->fileContent = QByteArray(4000, '\x21');
        m_screen.reset();
        // Both lambdas capture this and read m_recorder and m_screen only when called, so changes
        // a test makes after init still take effect.
        m_scope = std::make_unique<Scope>(QList<Override>{
            sharedPreferencesProvider.overrideWithValue(m_store),
            audioRecorderFactoryProvider.overrideWithValue([this]() -> std::unique_ptr<AudioRecorder> {
                return std::make_unique<test::FakeAudioRecorder>(m_recorder);
            }),
            screenshotHandlerProvider.overrideWithValue([this]() -> QCoro::Task<std::optional<QByteArray>> {
                // Copies m_screen as it is at the moment of the screenshot.
                co_return std::optional<QByteArray>(m_screen);
            }),
        });
    }

    void cleanup()
    {
        // The scope goes first because its overrides hold the store and lambdas that capture this.
        m_scope.reset();
        m_store.reset();
    }

    void aFirstPressIdentifiesThePatientAndItsTaskIsProcessed()
    {
        const auto &patient = localcloud::samplePatients()[0];
        showPatient(patient);
        run(ai().handlePositiveButtonPress());
        QCOMPARE(m_scope->read(aISelectedPatientIdProvider), std::optional<QString>(patient.id));
        QVERIFY(m_scope->read(aiIsRecordingProvider));
        QVERIFY(!m_scope->read(aiIsPendingProvider));
        const QString sessionId = ai().currentSessionId().value_or(QString());
        QVERIFY(!sessionId.isEmpty());

        // Capture starts after the press, so the start line counted below can come only from the
        // task queued by the stop.
        ConsoleLogCapture log;
        run(ai().handleNegativeButtonPress());
        QVERIFY(!m_scope->read(aiIsRecordingProvider));
        QVERIFY(eventually([&] { return listedWith(sessionId, TaskStatus::completed); }));
        // Exactly one start line means the task was sent once; "images: 1" is the single
        // screenshot taken at the press.
        QCOMPARE(log.lines().filter(QStringLiteral("Starting task: ") + sessionId).size(), 1);
        QVERIFY(log.lines().filter(QStringLiteral("Starting task: ") + sessionId).first().contains(QStringLiteral(", images: 1,")));
        QCOMPARE(listed(sessionId)->patientId(), std::optional<QString>(patient.id));
    }

    void aFirstPressOnAnUnknownScreenWaitsForItsPatient()
    {
        showUnknownPatient();
        ConsoleLogCapture log;
        run(ai().handlePositiveButtonPress());
        // With no match, the selected id is a newly written patient document that the task points
        // to.
        const std::optional<QString> placeholder = m_scope->read(aISelectedPatientIdProvider);
        QVERIFY(placeholder);
        QVERIFY(patientExists(*placeholder));
        QVERIFY(snackBars(log).contains(
            QStringLiteral("Patient not identified. Recording continues; assign a patient to the task afterwards.")));
        const QString sessionId = ai().currentSessionId().value_or(QString());
        run(ai().handleNegativeButtonPress());
        QVERIFY(eventually([&] { return listedWith(sessionId, TaskStatus::awaitingPatient); }));
        QCOMPARE(listed(sessionId)->patientId(), placeholder);
        QCOMPARE(listed(sessionId)->patientName(), QStringLiteral("Unidentified patient"));

        // A screenshot of the patient's record assigns the waiting task, which is then processed
        // with the recording this machine still holds.
        const auto &patient = localcloud::samplePatients()[1];
        showPatient(patient);
        // The call succeeds only when the new screen identifies a patient, and that patient then
        // replaces the placeholder on the task.
        QVERIFY(run(ai().identifyUnassignedTask(sessionId)));
        QVERIFY(eventually([&] { return listedWith(sessionId, TaskStatus::completed); }));
        QCOMPARE(listed(sessionId)->patientId(), std::optional<QString>(patient.id));
        // The start line names the local .m4a recording that was kept after the first stop.
        QVERIFY(log.lines().filter(QStringLiteral("Starting task: ") + sessionId).first().contains(QStringLiteral(".m4a")));
    }

    void cancellingAWaitingTaskDropsItsPlaceholder()
    {
        showUnknownPatient();
        const QString sessionId = recordFirstPressSession();
        QVERIFY(eventually([&] { return listedWith(sessionId, TaskStatus::awaitingPatient); }));
        const QString placeholder = listed(sessionId)->patientId().value_or(QString());

        // Cancelling through the task notifier removes both the task and, below, the placeholder
        // patient.
        run(m_scope->notifier(aiTasksProvider).cancelTask(sessionId));
        QVERIFY(eventually([&] { return !listed(sessionId); }));
        QVERIFY(!patientExists(placeholder));
    }

    void aStopWithoutAudioOnAChosenPatientWritesAnErrorTask()
    {
        const auto &patient = localcloud::samplePatients()[1];
        showPatient(patient);
        m_recorder->fileContent.clear(); // the recorder leaves an empty file
        // Starting on a chosen patient skips identification but still takes the screenshot checked
        // below.
        run(ai().startSelectedPatient(patient.id));
        const QString sessionId = ai().currentSessionId().value_or(QString());
        QVERIFY(!sessionId.isEmpty());
        run(ai().handleNegativeButtonPress());
        // Waits for any status, because the task is written already in error rather than passing
        // through pending.
        QVERIFY(eventually([&] { return listed(sessionId).has_value(); }));
        const AITask task = *listed(sessionId);
        QCOMPARE(task.status(), TaskStatus::error);
        QCOMPARE(task.errorMessage(), std::optional<QString>(QStringLiteral("Failed to create audio.")));
        QCOMPARE(task.patientId(), std::optional<QString>(patient.id));
        QCOMPARE(task.screenshots().value_or(QList<QByteArray>()).size(), 1);
    }

    void aPatientsPendingTasksAreSentOneAfterTheOther()
    {
        const auto &patient = localcloud::samplePatients()[2];
        // Brings the repository up so it picks up and sends the tasks added below.
        ai();
        AiTasks &tasks = m_scope->notifier(aiTasksProvider);
        ConsoleLogCapture log;
        QStringList ids;
        for (int i = 0; i < 2; ++i) {
            const QString id = QStringLiteral("queued-%1").arg(i);
            ids << id;
            // Each task gets its own 4000-byte file in m_dir, since sending needs local audio.
            const QString path = m_dir.filePath(id + QStringLiteral(".m4a"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4000, '\x21'));
            file.close();
            run(tasks.addTask(AITask(AITaskFields{.id = id,
                                                  .patientId = patient.id,
                                                  .patientName = QStringLiteral("Okafor, Daniel"),
                                                  .status = TaskStatus::pending,
                                                  .createdAt = LocalDateTime::now(),
                                                  .audioPath = path})));
            clock().advance(std::chrono::seconds(1)); // the second is the newer
        }
        // Waiting on the newer task is enough: the checks below require the older one to be
        // completed first and to have started first.
        QVERIFY(eventually([&] { return listedWith(ids[1], TaskStatus::completed); }));
        QCOMPARE(listed(ids[0])->status(), TaskStatus::completed);
        const QStringList starts = log.lines().filter(QStringLiteral("Starting task: "));
        QCOMPARE(starts.size(), 2);
        QVERIFY(starts[0].startsWith(QStringLiteral("Starting task: ") + ids[0]));
        QVERIFY(starts[1].startsWith(QStringLiteral("Starting task: ") + ids[1]));
    }

    void tasksLeftByAnEarlierRunAreFailedRetriedAndCancelled()
    {
        // Tasks written before this run: one left processing, one pending (its recording was
        // only in the earlier run's memory), and one pending task of another machine.
        const auto &samples = localcloud::samplePatients();
        // The device id decides which leftover tasks count as this machine's.
        const QString thisMachine = m_scope->read(deviceIdProvider);
        const auto storage = m_scope->read(storageRepositoryProvider);
        run(storage->createTask(QStringLiteral("left-processing"), samples[0].id, QStringLiteral("Rivera, Jordan"),
                                TaskStatus::processing, thisMachine, std::nullopt));
        run(storage->createTask(QStringLiteral("left-pending"), samples[1].id, QStringLiteral("Chen, Samantha"),
                                TaskStatus::pending, thisMachine, std::nullopt));
        run(storage->createTask(QStringLiteral("other-machine"), samples[2].id, QStringLiteral("Okafor, Daniel"),
                                TaskStatus::pending, QStringLiteral("another-machine"), std::nullopt));

        // Capture starts before the repository comes up, so its start-up handling of the leftover
        // tasks is logged.
        ConsoleLogCapture log;
        ai();
        const QString noAudio = QStringLiteral("Bad state: Local audio recording is not available.");
        QVERIFY(eventually([&] { return listedWith(QStringLiteral("left-processing"), TaskStatus::error); }));
        QCOMPARE(listed(QStringLiteral("left-processing"))->errorMessage(),
                 std::optional<QString>(QStringLiteral("Processing was interrupted.")));
        QVERIFY(eventually([&] { return listedWith(QStringLiteral("left-pending"), TaskStatus::error); }));
        QCOMPARE(listed(QStringLiteral("left-pending"))->errorMessage(), std::optional<QString>(noAudio));

        // A retry sends the task again, and it fails the same way.
        const QString failedLine = QStringLiteral("[CF] task left-pending failed: ") + noAudio;
        // One failure line is the start-up attempt, and the retry must add exactly one more.
        QCOMPARE(log.lines().filter(failedLine).size(), 1);
        clock().advance(std::chrono::seconds(3)); // the first attempt's hold ends
        run(ai().retryTask(QStringLiteral("left-pending")));
        // The retry is sent again and fails for the same reason, as no recording exists on this
        // machine.
        QVERIFY(eventually([&] { return log.lines().filter(failedLine).size() == 2; }));
        QVERIFY(eventually([&] { return listedWith(QStringLiteral("left-pending"), TaskStatus::error); }));

        // A cancelled task leaves the open ones.
        run(m_scope->notifier(aiTasksProvider).cancelTask(QStringLiteral("left-processing")));
        // The cancelled task stays listed with status canceled rather than being removed.
        QVERIFY(eventually([&] { return listedWith(QStringLiteral("left-processing"), TaskStatus::canceled); }));

        // Another machine's task is never sent from here.
        QVERIFY(listedWith(QStringLiteral("other-machine"), TaskStatus::pending));
        QVERIFY(log.lines().filter(QStringLiteral("Starting task: other-machine")).isEmpty());
    }

    void theGuardsTurnAwayASecondStart()
    {
        const auto &patient = localcloud::samplePatients()[0];
        showPatient(patient);
        ConsoleLogCapture log;

        // While an identification runs (pending, nothing recording). It waits for the screenshot,
        // and the clock stands still until the other starts have been turned away.
        QCoro::Task<> identifying = ai().identifyPatientOnly();
        // Pending is set while identification waits for the screenshot, and no recording has
        // started.
        QVERIFY(m_scope->read(aiIsPendingProvider));
        run(ai().startSelectedPatient(patient.id));
        run(ai().startUnassigned());
        run(ai().identifyPatientOnly());
        // Identification finishes only after the three refusals, which is why "System is busy."
        // appears three times before its result.
        run(std::move(identifying));
        QCOMPARE(snackBars(log), QStringList({QStringLiteral("Identifying patient from screen..."),
                                              QStringLiteral("System is busy."), QStringLiteral("System is busy."),
                                              QStringLiteral("System is busy."),
                                              QStringLiteral("Patient identified and selected.")}));
        QCOMPARE(m_scope->read(aISelectedPatientIdProvider), std::nullopt);

        // While recording.
        run(ai().startSelectedPatient(patient.id));
        QVERIFY(m_scope->read(aiIsRecordingProvider));
        const QStringList before = snackBars(log);
        run(ai().startSelectedPatient(patient.id));
        run(ai().startUnassigned());
        run(ai().identifyPatientOnly());
        QCOMPARE(snackBars(log).mid(before.size()),
                 QStringList({QStringLiteral("Cannot start recording while recording is in progress."),
                              QStringLiteral("Cannot start recording while recording is in progress."),
                              QStringLiteral("Cannot identify patient while recording is in progress.")}));
        // Stopping leaves nothing recording, so the next test starts from idle.
        run(ai().stopProcessing());
        QVERIFY(!m_scope->read(aiIsRecordingProvider));
    }
};

// QTEST_MAIN creates the application object and runs every private slot in declaration order, with
// init and cleanup around each.
QTEST_MAIN(TestAiPipelineCloud)
#include "test_ai_pipeline_cloud.moc"
