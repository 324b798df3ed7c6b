// The AI pipeline against in-memory ports: the queue rules, the failures written to tasks, the
// 3-second release, retry and cancel, and the sessions' guards and stops.
#include "coro_wait.h"
#include "fake_ai_pipeline_ports.h"

#include "core/models/locations.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/auth_providers.h"
#include "core/providers/navigation_service_provider.h"
#include "core/providers/preference_keys.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/providers/user_stream_provider.h"
#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "platform/async/manual_clock.h"
#include "platform/log/console_log.h"
#include "platform/system/qsettings_preference_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// Drives the AI pipeline's repository and task notifier against in-memory ports and checks which
// tasks are sent, what failures are written to tasks, the 3-second release, retry and cancel,
// start guards, stops, screenshot filing, identification, routes and cloud regions. Each test
// builds a Pipeline, which stores a device id, writes a small audio file, and opens the scope with
// a user profile at a chosen location and a navigation recorder. A test then calls starts, presses
// and stops, moves the manual clock, and settles pending work. It compares what the ports recorded
// (calls, writes, error messages, discards, regions) and what ConsoleLogCapture saw. Several tests
// call repository() before list(), so the repository exists when the task list is delivered.
const QString thisMachine = QStringLiteral("0b5e2c1d-7a3f-4e6b-9c8d-1f2a3b4c5d6e");
// Device id for tasks that belong to another machine. The first test expects a pending task with
// this id to be left unsent, and a processing one to be left unwritten.
const QString otherMachine = QStringLiteral("9d8c7b6a-5f4e-4d3c-8b2a-1e0f9a8b7c6d");
// Prefix of the log line that carries a snackbar message in these tests. snackbarsOf strips it to
// get the message text.
const QString snackLine = QStringLiteral("[SnackbarMessenger] ScaffoldMessengerState is null, message: ");
// Logged once for each stop that is refused because a stop of the same session is still running.
// Tests count how many times it appears.
const QString stopIgnored = QStringLiteral("[CF] A stop is already running; press ignored.");
// Logged when a capture ends after its session has already ended. Tests check that it appears in
// exactly those cases and no others.
const QString screenshotDropped = QStringLiteral("[CF] Screenshot dropped: its session has ended.");

// The router as the pipeline sees it: the paths it was sent to; the current path is the last.
class RecordingNavigation final : public NavigationService
{
public:
    // Every path passed to go, in call order. Tests compare the whole list, so an extra or missing
    // navigation fails them.
    QStringList paths;
    // Starting value that currentPath reports. theRoutesThePipelineGoesTo overwrites it with
    // "/startAi" or "/patient-b" to show that Stop AI without a session goes to "/0" only from the
    // former.
    QString current = QStringLiteral("/0");

    // Records the path and makes it current, so a later currentPath call sees where the pipeline
    // last went.
    void go(const QString &path) override
    {
        paths << path;
        current = path;
    }
    // Always returns a value, never nullopt.
    std::optional<QString> currentPath() const override { return current; }
};

// A session on a chosen patient, and one on a placeholder patient.
void sessionKindRows()
{
    // QFETCH in aSessionStartedWhileAStopEndsIsStoppedAsUsual and aTaskThatCannotBeQueued reads
    // this column. false means a chosen patient and true means a placeholder.
    QTest::addColumn<bool>("onPlaceholder");
    QTest::newRow("chosen patient") << false;
    QTest::newRow("placeholder") << true;
}

// The snackbar messages shown while `log` listened, in order.
QStringList snackbarsOf(const ConsoleLogCapture &log)
{
    // Log lines without the prefix, such as the "[CF]" lines, are skipped. A line made of
    // snackLine + "System is busy." yields "System is busy.".
    QStringList shown;
    for (const QString &line : log.lines())
        if (line.startsWith(snackLine))
            shown << line.mid(snackLine.size());
    return shown;
}

// Uses the base's store, dir, ports, clock, scope and open. Each test gets its own temporary
// directory and its own port state.
struct Pipeline : test::FakePipelineScope
{
    // File written by the constructor. holdAudio uses it by default, and tests set
    // ports->recordingPath to it so a stop finds real bytes.
    QString audioPath;
    // Shared with the scope through the override in open, so tests can read paths and change
    // current after the pipeline is built.
    std::shared_ptr<RecordingNavigation> navigation = std::make_shared<RecordingNavigation>();

    // The physician's practice is at `location`.
    explicit Pipeline(Locations location = Locations::us)
    {
        // task() gives tasks this same id by default. Storing it before open is what makes those
        // tasks count as this machine's own in the queue tests.
        store->setText(QString::fromLatin1(preferencekeys::deviceId), thisMachine);
        // The file holds the 14 bytes "not really AAC". sendsAPatientsTasksOneAfterTheOther
        // expects exactly their base64 in the request body, with the mime type "audio/mp4".
        audioPath = dir.filePath(QStringLiteral("recording_1.m4a"));
        QFile audio(audioPath);
        audio.open(QIODevice::WriteOnly);
        audio.write("not really AAC");
        audio.close();
        // Starts from the empty user and changes only the location. theRegionOfEachCloudCall
        // passes Locations::canada and expects each call in locationRegion(canada).
        UserModelFields profile = UserModel::empty().fields();
        profile.location = location;
        // The user stream yields a single UserModel built from the profile. The navigation
        // override hands out the recorder through its base type.
        open({userStreamProvider.overrideWith([profile](Ref &) { return Stream<UserModel>::value(UserModel(profile)); }),
              navigationServiceProvider.overrideWithValue(std::static_pointer_cast<NavigationService>(navigation))});
    }

    // Starts a session without a patient (on a placeholder), or on "patient-a".
    void startSession(bool onPlaceholder)
    {
        // In the tests, a placeholder session started this way ends up with "placeholder-1", the
        // name later seen in ports->discarded.
        if (onPlaceholder)
            test::waitFor(repository().startUnassigned());
        else
            test::waitFor(repository().startSelectedPatient(QStringLiteral("patient-a")));
    }

    // Makes an identification end as `outcome` says: "no screenshot", "empty screenshot",
    // "call fails", "identified" (as "patient-7"); anything else finds nobody.
    void identifyOutcome(const QString &outcome)
    {
        // Only changes port settings. "nobody" and any other text leave the defaults, under which
        // no patient is identified. "no screenshot" gives nullopt and "empty screenshot" gives an
        // empty QByteArray; the tests expect the same messages for both.
        if (outcome == QLatin1String("no screenshot"))
            ports->screenshot = std::nullopt;
        else if (outcome == QLatin1String("empty screenshot"))
            ports->screenshot = QByteArray();
        else if (outcome == QLatin1String("call fails"))
            ports->callFailure = functions::FunctionsException(QStringLiteral("internal"), QStringLiteral("the function crashed"));
        else if (outcome == QLatin1String("identified"))
            ports->identifyAnswer = {{QStringLiteral("identified"), true}, {QStringLiteral("patientId"), QStringLiteral("patient-7")}};
    }

    // True only when both flags are off, no patient is selected, there is no session id and the
    // ports are not recording. Tests use it to check that a stop or failure reset everything.
    bool idle()
    {
        return !scope->read(aiIsRecordingProvider) && !scope->read(aiIsPendingProvider) && !scope->read(aISelectedPatientIdProvider)
            && !pipeline().currentSessionId() && !ports->recording;
    }

    // A listed task created `minutesAgo` minutes before now; the audio path is held in memory
    // only when `withAudio`.
    AITask task(const QString &id, const QString &patientId, TaskStatus status, int minutesAgo,
                const QString &deviceId = thisMachine) const
    {
        // createdAt is clock.now() minus 60 * minutesAgo seconds. For example, 10 gives 600 s ago,
        // which is older than 5 (300 s), and the queue orders tasks by age. No audio path is set
        // here; holdAudio adds it.
        return AITask(AITaskFields{.id = id,
                                   .patientId = patientId,
                                   .patientName = QStringLiteral("Doe, Jane"),
                                   .status = status,
                                   .createdAt = LocalDateTime::fromQDateTime(clock.now().addSecs(-60 * minutesAgo)),
                                   .deviceId = deviceId});
    }

    // Registers local audio (the recording, or the file at `path`) for the tasks through
    // addTask's in-memory entry.
    void holdAudio(const AITask &task, const QString &path = QString())
    {
        // An empty path means the constructor's recording file.
        AITask withAudio = task.copyWith({.audioPath = path.isEmpty() ? audioPath : path});
        // Removes any copy already held, so addTask does not meet an existing entry with this id.
        ports->tasks.removeIf([&](const AITask &t) { return t.id() == task.id(); });
        // addTask keeps the audio path in the notifier's memory. A task listed later with the same
        // id can then find its local audio.
        test::waitFor(scope->notifier(aiTasksProvider).addTask(withAudio));
        // addTask wrote it as new; put the listed one back at its place in time.
        ports->tasks.removeIf([&](const AITask &t) { return t.id() == task.id(); });
        // Delivers the list without this task, so the test's own list() later decides the task's
        // status and age.
        ports->deliver();
        // Drops the creation write that addTask made, so assertions see only the pipeline's
        // writes.
        ports->writes.clear();
    }

    // Reading the provider builds the repository. Tests call this for that side effect alone
    // before listing tasks.
    AIRepository &repository() { return *scope->read(aiRepositoryProvider); }
    // Downcasts to reach currentSessionId and inFlightTaskIds.
    CloudFunctionsAIRepository &pipeline() { return static_cast<CloudFunctionsAIRepository &>(repository()); }

    // Replaces the ports' tasks wholesale, delivers them, and settles, so the pipeline has acted
    // before the next assertion.
    void list(const QList<AITask> &tasks)
    {
        ports->tasks = tasks;
        ports->deliver();
        test::settle();
    }
};

} // namespace

// Each slot builds its own Pipeline, so no state carries over between tests or data rows.
class TestAiPipeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only a-old is sent, and why: patient-a's oldest is a-old (10 min), not a-new (5). For
    // patient-b, the older b-err (2 min) holds back b-new. For patient-c, the older c-other (3
    // min, other machine) holds back c-new. d-proc is this machine's processing task, so it is
    // marked failed. e-proc belongs to another machine and is left alone. f-wait is waiting for a
    // patient and is skipped.
    void sendsOnlyEachPatientsOldestOpenTaskOfThisMachine()
    {
        Pipeline p;
        const AITask olderA = p.task(QStringLiteral("a-old"), QStringLiteral("patient-a"), TaskStatus::pending, 10);
        const AITask newerA = p.task(QStringLiteral("a-new"), QStringLiteral("patient-a"), TaskStatus::pending, 5);
        p.holdAudio(olderA);
        p.holdAudio(newerA);
        // Builds the repository before the log capture starts and before the list arrives.
        p.repository();
        ConsoleLogCapture log;
        // A 60 s call keeps a-old running, so the later list delivery happens while it is in
        // flight.
        p.ports->callDuration = 60s;
        p.list({
            newerA,
            olderA,
            p.task(QStringLiteral("b-new"), QStringLiteral("patient-b"), TaskStatus::pending, 1),
            p.task(QStringLiteral("b-err"), QStringLiteral("patient-b"), TaskStatus::error, 2),
            p.task(QStringLiteral("c-new"), QStringLiteral("patient-c"), TaskStatus::pending, 1),
            p.task(QStringLiteral("c-other"), QStringLiteral("patient-c"), TaskStatus::pending, 3, otherMachine),
            p.task(QStringLiteral("d-proc"), QStringLiteral("patient-d"), TaskStatus::processing, 4),
            p.task(QStringLiteral("e-proc"), QStringLiteral("patient-e"), TaskStatus::processing, 4, otherMachine),
            p.task(QStringLiteral("f-wait"), QStringLiteral("patient-f"), TaskStatus::awaitingPatient, 9),
        });
        QCOMPARE(p.ports->calls, QStringList{QStringLiteral("processAiTaskV2 a-old")});
        // b-new and c-new hold no audio. Had either been picked, its failure would show up here as
        // an extra error write.
        QCOMPARE(p.ports->writes, QStringList{QStringLiteral("transition d-proc error")});
        QCOMPARE(p.ports->errorMessages.value(QStringLiteral("d-proc")), QStringLiteral("Processing was interrupted."));
        // "us" comes from the default Pipeline location. "images: null" means the task was listed
        // without screenshots.
        QVERIFY(log.contains(QStringLiteral("Starting task: a-old, patient: patient-a, audio: %1, images: null, in location us")
                                 .arg(p.audioPath)));

        // A new list while the call runs starts no second call.
        p.ports->deliver();
        test::settle();
        QCOMPARE(p.ports->calls.size(), 1);
        // The task stays in flight while its call is running, which is why the second delivery
        // starts no call.
        QVERIFY(p.pipeline().inFlightTaskIds().contains(QStringLiteral("a-old")));
    }

    // t1 is 10 min old and t2 is 5 min old. The answer marks each task completed, which lets the
    // patient's next task go. t2 is therefore sent only after t1, within the same single list().
    void sendsAPatientsTasksOneAfterTheOther()
    {
        Pipeline p;
        const AITask older = p.task(QStringLiteral("t1"), QStringLiteral("patient-a"), TaskStatus::pending, 10);
        const AITask newer = p.task(QStringLiteral("t2"), QStringLiteral("patient-a"), TaskStatus::pending, 5);
        p.holdAudio(older);
        p.holdAudio(newer);
        auto ports = p.ports;
        // Captures the ports pointer by value, so the answer can change task status from inside
        // the call.
        ports->processAnswer = [ports](const QString &taskId) {
            ports->setStatus(taskId, TaskStatus::completed);
            return QVariantMap{{QStringLiteral("success"), true}};
        };
        p.repository();
        p.list({newer, older});
        QCOMPARE(ports->calls, (QStringList{QStringLiteral("processAiTaskV2 t1"), QStringLiteral("processAiTaskV2 t2")}));
        // Reads the "data" object from the JSON body of the first request, t1's.
        const QJsonObject data = QJsonDocument::fromJson(ports->bodies.first()).object().value("data").toObject();
        QCOMPARE(data.value("audioBase64").toString(), QString::fromLatin1(QByteArray("not really AAC").toBase64()));
        QCOMPARE(data.value("audioMimeType").toString(), QStringLiteral("audio/mp4"));
        QCOMPARE(data.value("patientId").toString(), QStringLiteral("patient-a"));
    }

    // An answer with success false leaves the task in flight. After 2999 ms it has still not been
    // resent. At exactly 3000 ms it is released and sent a second time.
    void anUnansweredTaskIsSentAgainAfterThreeSeconds()
    {
        Pipeline p;
        const AITask task = p.task(QStringLiteral("t1"), QStringLiteral("patient-a"), TaskStatus::pending, 1);
        p.holdAudio(task);
        // An answer with success false and status "busy" counts as not processed, not as failed.
        // No error is written, and it is logged with its status.
        p.ports->processAnswer = [](const QString &) {
            return QVariantMap{{QStringLiteral("success"), false}, {QStringLiteral("status"), QStringLiteral("busy")}};
        };
        ConsoleLogCapture log;
        p.repository();
        p.list({task});
        QCOMPARE(p.ports->calls.size(), 1);
        QVERIFY(log.contains(QStringLiteral("[CF] task t1 not processed (status: busy)")));
        p.clock.advance(2999ms);
        test::settle();
        QCOMPARE(p.ports->calls.size(), 1);
        QVERIFY(p.pipeline().inFlightTaskIds().contains(QStringLiteral("t1")));
        p.clock.advance(1ms);
        test::settle();
        QCOMPARE(p.ports->calls.size(), 2);
    }

    // No holdAudio here, so neither task has local audio. t1 (1 min) is older than t0 (0 min), so
    // t1 is tried first and fails, and t0 is not touched.
    void aTaskWithoutLocalAudioFailsUntilRetried()
    {
        Pipeline p;
        ConsoleLogCapture log;
        p.repository();
        p.list({p.task(QStringLiteral("t1"), QStringLiteral("patient-a"), TaskStatus::pending, 1),
                p.task(QStringLiteral("t0"), QStringLiteral("patient-a"), TaskStatus::pending, 0)});
        const QString expected = QStringLiteral("Bad state: Local audio recording is not available.");
        QCOMPARE(p.ports->errorMessages.value(QStringLiteral("t1")), expected);
        QVERIFY(log.contains(QStringLiteral("[CF] task t1 failed: ") + expected));
        QVERIFY(p.ports->calls.isEmpty());
        // The failed task holds back its patient's newer task, also after the release.
        p.clock.advance(3s);
        test::settle();
        // After the 3 s release there is still only one write. A task in error holds its patient's
        // queue until it is retried or canceled.
        QCOMPARE(p.ports->writes, QStringList{QStringLiteral("transition t1 error")});

        // A retry sends it again (and it fails again); a cancel releases the newer task.
        test::waitFor(p.repository().retryTask(QStringLiteral("t1")));
        test::settle();
        p.clock.advance(3s);
        test::settle();
        QCOMPARE(p.ports->writes, (QStringList{QStringLiteral("transition t1 error"), QStringLiteral("transition t1 pending"),
                                               QStringLiteral("transition t1 error")}));
        test::waitFor(p.scope->notifier(aiTasksProvider).cancelTask(QStringLiteral("t1")));
        test::settle();
        // mid(3) skips the three writes above. Canceling t1 frees patient-a, so t0 is picked next
        // and fails for the same missing audio.
        QCOMPARE(p.ports->writes.mid(3),
                 (QStringList{QStringLiteral("transition t1 canceled"), QStringLiteral("transition t0 error")}));
    }

    void theStoredFailureTextIsCutToWholeCharacters_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("stored");
        // Stored failure texts are checked against a limit of 500 UTF-16 units.
        const QString x500(500, QLatin1Char('x'));
        QTest::newRow("500 units stay whole") << x500 << x500;
        // 501 units: the trailing 'y' is cut off and the first 500 are kept.
        QTest::newRow("501 units keep 500") << x500 + QLatin1Char('y') << x500;
        const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        // 499 + 2 = 501 units. Keeping 500 would split the pair, so the whole pair is left out and
        // 499 remain.
        QTest::newRow("a pair across the cut is left out")
            << QString(499, QLatin1Char('x')) + pair << QString(499, QLatin1Char('x'));
    }

    void theStoredFailureTextIsCutToWholeCharacters()
    {
        QFETCH(QString, failure);
        QFETCH(QString, stored);
        Pipeline p;
        const AITask task = p.task(QStringLiteral("t1"), QStringLiteral("patient-a"), TaskStatus::pending, 1);
        p.holdAudio(task);
        // The thrown message becomes the failure text. toStdString goes through UTF-8, so the pair
        // survives the round trip.
        p.ports->processAnswer = [failure](const QString &) -> QVariantMap { throw std::runtime_error(failure.toStdString()); };
        p.repository();
        p.list({task});
        QCOMPARE(p.ports->errorMessages.value(QStringLiteral("t1")), stored);
    }

    // Three statuses and three outcomes. A processing task, even one from another machine, is
    // discontinued and then marked canceled. A completed task gets no write. A task waiting for a
    // patient writes nothing, and only its placeholder patient is discarded.
    void cancellingFollowsTheTaskStatus()
    {
        Pipeline p;
        // Builds the task notifier before the list is delivered. The repository is not read in
        // this test.
        p.scope->read(aiTasksProvider);
        p.list({p.task(QStringLiteral("proc"), QStringLiteral("patient-a"), TaskStatus::processing, 1, otherMachine),
                p.task(QStringLiteral("done"), QStringLiteral("patient-b"), TaskStatus::completed, 1),
                p.task(QStringLiteral("wait"), QStringLiteral("placeholder-9"), TaskStatus::awaitingPatient, 1)});
        AiTasks &tasks = p.scope->notifier(aiTasksProvider);
        test::waitFor(tasks.cancelTask(QStringLiteral("proc")));
        test::waitFor(tasks.cancelTask(QStringLiteral("done")));
        test::waitFor(tasks.cancelTask(QStringLiteral("wait")));
        QCOMPARE(p.ports->writes, (QStringList{QStringLiteral("discontinue proc"), QStringLiteral("transition proc canceled")}));
        QCOMPARE(p.ports->discarded, QStringList{QStringLiteral("placeholder-9")});
    }

    // While recording, all three entry points refuse with their own messages. While pending, the
    // two starts tried both answer "System is busy.". The recorder is never started and no patient
    // is selected.
    void theStartsRefuseWhileBusy()
    {
        Pipeline p;
        ConsoleLogCapture log;
        p.scope->notifier(aiIsRecordingProvider).set(true);
        test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-a")));
        test::waitFor(p.repository().startUnassigned());
        test::waitFor(p.repository().identifyPatientOnly());
        p.scope->notifier(aiIsRecordingProvider).set(false);
        p.scope->notifier(aiIsPendingProvider).set(true);
        test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-a")));
        test::waitFor(p.repository().identifyPatientOnly());
        QCOMPARE(snackbarsOf(log), (QStringList{QStringLiteral("Cannot start recording while recording is in progress."),
                                     QStringLiteral("Cannot start recording while recording is in progress."),
                                     QStringLiteral("Cannot identify patient while recording is in progress."),
                                     QStringLiteral("System is busy."), QStringLiteral("System is busy.")}));
        QVERIFY(!p.ports->recording);
        QVERIFY(!p.scope->read(aISelectedPatientIdProvider));
    }

    // recordingPath is not set, so the stop finds no audio. On a chosen patient the task is still
    // created, with the session id as its id and status error. It keeps both screenshots, one from
    // the start and one from the press.
    void aStopWithoutAudioOnAChosenPatientWritesAnErrorTask()
    {
        Pipeline p;
        test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-a")));
        QVERIFY(p.scope->read(aiIsRecordingProvider));
        const QString sessionId = *p.pipeline().currentSessionId();
        test::waitFor(p.repository().handlePositiveButtonPress()); // a second screenshot
        test::waitFor(p.repository().handleNegativeButtonPress());
        test::settle();
        QCOMPARE(p.ports->writes, QStringList{QStringLiteral("create %1 error").arg(sessionId)});
        QCOMPARE(p.ports->errorMessages.value(sessionId), QStringLiteral("Failed to create audio."));
        const QList<AITask> listed = p.scope->read(aiTasksProvider);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().screenshots().value_or(QList<QByteArray>{}).size(), 2);
        QVERIFY(!p.scope->read(aISelectedPatientIdProvider));
        QVERIFY(!p.scope->read(aiIsRecordingProvider));
        QVERIFY(!p.scope->read(aiIsPendingProvider));
    }

    // A first press with no session starts recording. When identification finds nobody, it
    // switches to a placeholder and continues recording. The press is awaited only after the clock
    // moves 1 s, the point by which aStopWhileAFirstPressIdentifies sees identifyPatient called.
    void aFirstPressOnAnUnknownScreenRecordsOnAPlaceholder()
    {
        Pipeline p;
        p.ports->recordingPath = p.audioPath;
        ConsoleLogCapture log;
        auto press = p.repository().handlePositiveButtonPress();
        test::settle();
        p.clock.advance(1s);
        test::waitFor(std::move(press));
        QCOMPARE(p.scope->read(aISelectedPatientIdProvider), std::optional<QString>(QStringLiteral("placeholder-1")));
        QVERIFY(log.contains(QStringLiteral("[CF] Patient could not be identified from screenshot.")));
        QVERIFY(log.contains(snackLine + QStringLiteral("Patient not identified. Recording continues; assign a patient to the task afterwards.")));
        test::waitFor(p.repository().handleNegativeButtonPress());
        test::settle();
        // The stop writes one task waiting for a patient. The task refers to the placeholder, so
        // the placeholder is not discarded.
        QCOMPARE(p.ports->writes.size(), 1);
        QVERIFY(p.ports->writes.first().endsWith(QStringLiteral(" awaitingPatient")));
        QCOMPARE(p.ports->tasks.first().patientName(), QStringLiteral("Unidentified patient"));
        QVERIFY(p.ports->discarded.isEmpty());
    }

    // With no audio, a placeholder session writes no task; instead the placeholder is discarded
    // and the failure is shown.
    void aPlaceholderSessionWithoutAudioIsDropped()
    {
        Pipeline p;
        ConsoleLogCapture log;
        test::waitFor(p.repository().startUnassigned());
        test::waitFor(p.repository().handleNegativeButtonPress());
        test::settle();
        QVERIFY(p.ports->writes.isEmpty());
        QCOMPARE(p.ports->discarded, QStringList{QStringLiteral("placeholder-1")});
        QVERIFY(log.contains(snackLine + QStringLiteral("Failed to create audio.")));
    }

    // Six rows: each session kind crossed with each of the three stop entry points.
    void aSecondStopWhileTheFirstRunsIsIgnored_data()
    {
        QTest::addColumn<bool>("onPlaceholder");
        QTest::addColumn<QString>("secondStop");
        for (const bool placeholder : {true, false}) {
            for (const QString second : {"End key", "Stop Recording & Process", "Stop AI"}) {
                QTest::addRow("%s, %s", placeholder ? "placeholder" : "known patient", qPrintable(second))
                    << placeholder << second;
            }
        }
    }

    // While the recorder stops and the task is written, another stop from any entry point is
    // ignored: the first stop queues the recording whole, and nothing cancels or overwrites it.
    void aSecondStopWhileTheFirstRunsIsIgnored()
    {
        QFETCH(bool, onPlaceholder);
        QFETCH(QString, secondStop);
        Pipeline p;
        p.ports->recordingPath = p.audioPath;
        p.ports->stopDuration = 500ms;
        p.startSession(onPlaceholder);
        QVERIFY(p.ports->recording);
        ConsoleLogCapture log;
        QCoro::Task<> first = p.repository().handleNegativeButtonPress();
        test::settle();
        QVERIFY(p.ports->recording); // the recorder is still stopping
        if (secondStop == QLatin1String("End key"))
            test::waitFor(p.repository().handleNegativeButtonPress());
        else if (secondStop == QLatin1String("Stop AI"))
            test::waitFor(p.repository().stopProcessing());
        else
            test::waitFor(p.repository().stopRecordingAndProcess());
        // Exactly one line, whichever entry point sent the second stop.
        QCOMPARE(log.lines().count(QStringLiteral("[CF] A stop is already running; press ignored.")), 1);
        // Waits for the first stop with a 60000 limit and the manual clock, which covers the 500
        // ms stop.
        test::waitFor(std::move(first), 60000, &p.clock);
        test::settle();
        // One write, with the status that matches the session kind. Nothing is discarded, so the
        // second stop neither dropped the session nor wrote a second task.
        QCOMPARE(p.ports->writes.size(), 1);
        QVERIFY2(p.ports->writes.first().endsWith(onPlaceholder ? QStringLiteral(" awaitingPatient") : QStringLiteral(" pending")),
                 qPrintable(p.ports->writes.first()));
        QVERIFY(p.ports->discarded.isEmpty());
        // The next session's stop is heard again.
        log.clear();
        test::waitFor(p.repository().handleNegativeButtonPress(), 60000, &p.clock);
        QVERIFY(!log.contains(QStringLiteral("[CF] A stop is already running; press ignored.")));
    }

    // An answer whose id is not a plain document id, such as "../users/x", selects nothing. The
    // same answer with "patient-7" does select that patient, so the check is on the id itself.
    void anIdentifiedIdThatIsNoDocumentIsNotSelected()
    {
        Pipeline p;
        p.ports->identifyAnswer.insert(QStringLiteral("identified"), true);
        p.ports->identifyAnswer.insert(QStringLiteral("patientId"), QStringLiteral("../users/x"));
        test::waitFor(p.repository().identifyOrAddFocusedPatient(QByteArray("png")));
        QVERIFY(!p.scope->read(aISelectedPatientIdProvider));
        p.ports->identifyAnswer.insert(QStringLiteral("identified"), true);
        p.ports->identifyAnswer.insert(QStringLiteral("patientId"), QStringLiteral("patient-7"));
        test::waitFor(p.repository().identifyOrAddFocusedPatient(QByteArray("png")));
        QCOMPARE(p.scope->read(aISelectedPatientIdProvider), std::optional<QString>(QStringLiteral("patient-7")));
    }

    // A stop holds off further stops of its own session only: while it still writes the task or
    // drops the placeholder, another stop of that session is ignored, but a session started
    // meanwhile is stopped and queued as usual.
    void aSessionStartedWhileAStopEndsIsStoppedAsUsual_data() { sessionKindRows(); }

    // Only the first stop's durable step is made slow: a 600 s discard for a placeholder, or a 60
    // s create for a chosen patient. The state resets right away, yet nothing has been written or
    // discarded while the slow step runs.
    void aSessionStartedWhileAStopEndsIsStoppedAsUsual()
    {
        QFETCH(bool, onPlaceholder);
        Pipeline p;
        if (onPlaceholder) {
            p.ports->discardDuration = 600s;
        } else {
            p.ports->recordingPath = p.audioPath;
            p.ports->createDuration = 60s;
        }
        p.startSession(onPlaceholder);
        QCoro::Task<> first = p.repository().handleNegativeButtonPress();
        test::settle();
        QVERIFY(p.idle());
        QVERIFY(p.ports->writes.isEmpty());
        QVERIFY(p.ports->discarded.isEmpty());

        ConsoleLogCapture log;
        // Both stops come while the first still runs and the session has not changed, so both are
        // ignored (count 2).
        test::waitFor(p.repository().handleNegativeButtonPress());
        test::waitFor(p.repository().stopProcessing());
        QCOMPARE(log.lines().count(stopIgnored), 2);

        p.ports->recordingPath = p.audioPath;
        // The next session's create finishes at once, so its task is written before the first
        // stop's task.
        p.ports->createDuration = 0ms;
        test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-b")));
        const QString next = *p.pipeline().currentSessionId();
        QVERIFY(p.ports->recording);
        test::waitFor(p.repository().handleNegativeButtonPress());
        QCOMPARE(log.lines().count(stopIgnored), 2);
        QVERIFY(p.idle());
        // Only patient-b's task so far. The first stop's create or discard is still running.
        QCOMPARE(p.ports->writes, QStringList{QStringLiteral("create %1 pending").arg(next)});

        // A session stopped through Stop AI is dropped as usual too.
        test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-c")));
        QVERIFY(p.ports->recording);
        // Stop AI on the patient-c session is carried out, not ignored; the count stays at 2.
        test::waitFor(p.repository().stopProcessing());
        QCOMPARE(log.lines().count(stopIgnored), 2);
        QVERIFY(p.idle());

        // 600 s covers both the 600 s discard and the 60 s create. For a chosen patient the first
        // task lands second; for a placeholder, the discard is the only change.
        p.clock.advance(600s);
        test::waitFor(std::move(first));
        if (onPlaceholder) {
            QCOMPARE(p.ports->discarded, QStringList{QStringLiteral("placeholder-1")});
            QCOMPARE(p.ports->writes.size(), 1);
        } else {
            QCOMPARE(p.ports->writes.size(), 2);
            QVERIFY(p.ports->writes.last().endsWith(QStringLiteral(" pending")));
        }
    }

    // A screenshot taken with the Start key while the stop comes in still goes with the task:
    // the stop waits for its capture.
    void aScreenshotCapturedAcrossTheStopGoesWithItsTask()
    {
        Pipeline p;
        p.ports->recordingPath = p.audioPath;
        p.ports->nextScreenshots = {QByteArray("first"), QByteArray("late")};
        test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-a")));
        p.ports->screenshotDuration = 100ms;
        ConsoleLogCapture log;
        QCoro::Task<> shot = p.repository().handlePositiveButtonPress();
        test::settle();
        QCoro::Task<> stop = p.repository().handleNegativeButtonPress();
        test::settle();
        QVERIFY(p.ports->writes.isEmpty());
        p.clock.advance(100ms);
        test::waitFor(std::move(shot));
        test::waitFor(std::move(stop));
        test::settle();
        const QList<AITask> listed = p.scope->read(aiTasksProvider);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().screenshots().value_or(QList<QByteArray>{}), (QList<QByteArray>{"first", "late"}));
        QVERIFY(!log.contains(screenshotDropped));
    }

    // A capture that outlasts the stop's wait does not hold the recording back: the task is
    // queued without it, and it is dropped with a line when it ends.
    void aCaptureThatHangsIsNotWaitedForLong()
    {
        // The capture lasts twice captureWait. The stop waits exactly captureWait: at captureWait
        // minus 1 ms there is no write, and at captureWait the task is written with only the start
        // screenshot.
        Pipeline p;
        p.ports->recordingPath = p.audioPath;
        test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-a")));
        p.ports->screenshotDuration = 2 * AiSessionControl::captureWait;
        ConsoleLogCapture log;
        QCoro::Task<> shot = p.repository().handlePositiveButtonPress();
        test::settle();
        QCoro::Task<> stop = p.repository().handleNegativeButtonPress();
        test::settle();
        p.clock.advance(AiSessionControl::captureWait - 1ms);
        test::settle();
        QVERIFY(p.ports->writes.isEmpty());
        p.clock.advance(1ms);
        test::waitFor(std::move(stop));
        QCOMPARE(p.ports->writes.size(), 1);
        QCOMPARE(p.scope->read(aiTasksProvider).first().screenshots().value_or(QList<QByteArray>{}).size(), 1);
        QVERIFY(!log.contains(screenshotDropped));
        // The capture ends at twice captureWait. Its session is gone by then, so the screenshot is
        // dropped and the line is logged.
        p.clock.advance(AiSessionControl::captureWait);
        test::waitFor(std::move(shot));
        QVERIFY(log.contains(screenshotDropped));
    }

    // A screenshot is filed under the session of its key press: when that session was dropped
    // before the capture ended, the screenshot is dropped with a line, not given to the next
    // patient's session.
    void aScreenshotOfADroppedSessionIsNotFiledUnderTheNext()
    {
        // Screenshots come in this order: a-start for patient-a's start, a-late for the press,
        // then b-start for patient-b's start.
        Pipeline p;
        p.ports->recordingPath = p.audioPath;
        p.ports->nextScreenshots = {QByteArray("a-start"), QByteArray("a-late"), QByteArray("b-start")};
        test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-a")));
        p.ports->screenshotDuration = 100ms;
        ConsoleLogCapture log;
        QCoro::Task<> shot = p.repository().handlePositiveButtonPress();
        test::settle();
        // Stop AI drops patient-a's session while the press's capture is still running.
        // patient-b's start follows before that capture ends.
        test::waitFor(p.repository().stopProcessing());
        QCoro::Task<> next = p.repository().startSelectedPatient(QStringLiteral("patient-b"));
        test::settle();
        p.clock.advance(100ms);
        test::waitFor(std::move(shot));
        test::waitFor(std::move(next));
        QVERIFY(p.ports->recording);
        test::waitFor(p.repository().handleNegativeButtonPress());
        test::settle();
        const QList<AITask> listed = p.scope->read(aiTasksProvider);
        // One task for patient-b holding only "b-start". "a-late" did not follow into the next
        // session.
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().patientId(), std::optional<QString>(QStringLiteral("patient-b")));
        QCOMPARE(listed.first().screenshots().value_or(QList<QByteArray>{}), QList<QByteArray>{"b-start"});
        QVERIFY(log.contains(screenshotDropped));
    }

    // A recorder that fails to start is tried once more 500 ms later, with the device list read
    // again; when that fails too the session goes on without audio.
    void aFailedRecorderStartIsRetriedOnce_data()
    {
        QTest::addColumn<int>("failures");
        QTest::newRow("the retry records") << 1;
        QTest::newRow("the retry fails too") << 2;
    }

    // Each failure makes one recorder start fail. The first attempt fails at once; the retry comes
    // at 500 ms, not at 499 ms. Before the retry the device list is read again, so there are two
    // microphone reads. One failure leads to recording; two lead to an error message and a session
    // without audio.
    void aFailedRecorderStartIsRetriedOnce()
    {
        QFETCH(int, failures);
        Pipeline p;
        p.ports->recorderFailures = failures;
        ConsoleLogCapture log;
        QCoro::Task<> start = p.repository().startSelectedPatient(QStringLiteral("patient-a"));
        test::settle();
        QCOMPARE(p.ports->recorderStarts, 1);
        QVERIFY(log.contains(QStringLiteral("[CF] First attempt to start recording failed: no input, retrying...")));
        p.clock.advance(499ms);
        test::settle();
        QCOMPARE(p.ports->recorderStarts, 1);
        p.clock.advance(1ms);
        test::waitFor(std::move(start));
        QCOMPARE(p.ports->recorderStarts, 2);
        QCOMPARE(p.ports->microphoneReads, 2);
        const bool recorded = failures == 1;
        QCOMPARE(p.ports->recording, recorded);
        // The flag follows the recorder: true only when the retry succeeded.
        QCOMPARE(p.scope->read(aiIsRecordingProvider), recorded);
        QCOMPARE(snackbarsOf(log), recorded ? QStringList{} : QStringList{QStringLiteral("Error: Failed to start recording.")});
        QCOMPARE(log.contains(QStringLiteral("[CF] Failed to start recording: no input")), !recorded);
        // The session goes on either way.
        QVERIFY(p.pipeline().currentSessionId());
        QCOMPARE(p.scope->read(aISelectedPatientIdProvider), std::optional<QString>(QStringLiteral("patient-a")));
        QVERIFY(!p.scope->read(aiIsPendingProvider));
    }

    // No screenshot: a first press and a start on a chosen patient stop everything; a start
    // without a patient records on; an added screenshot is only printed.
    void aMissingScreenshotAtEachKindOfStart_data()
    {
        // Each row gives how the session starts, the snackbar messages expected, and whether the
        // session goes on after the missing capture.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("goesOn");
        const QStringList failed{QStringLiteral("Failed to capture screenshot.")};
        QTest::newRow("first press") << "first press" << failed << false;
        QTest::newRow("chosen patient") << "chosen patient" << failed << false;
        QTest::newRow("without a patient") << "without a patient" << failed << true;
        QTest::newRow("added screenshot") << "added screenshot" << QStringList{} << true;
    }

    // For "added screenshot" the session starts before the capture is taken away, so only the
    // added capture fails. It is logged and shown no message.
    void aMissingScreenshotAtEachKindOfStart()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, messages);
        QFETCH(bool, goesOn);
        Pipeline p;
        p.ports->recordingPath = p.audioPath;
        if (start == QLatin1String("added screenshot"))
            test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-a")));
        p.ports->screenshot = std::nullopt;
        ConsoleLogCapture log;
        if (start == QLatin1String("first press") || start == QLatin1String("added screenshot"))
            test::waitFor(p.repository().handlePositiveButtonPress(), 60000, &p.clock);
        else if (start == QLatin1String("chosen patient"))
            test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-a")));
        else
            test::waitFor(p.repository().startUnassigned());
        QCOMPARE(snackbarsOf(log), messages);
        // The "[CF]" line appears only for a failed added screenshot. The other rows show only the
        // snackbar message.
        QCOMPARE(log.contains(QStringLiteral("[CF] Failed to capture screenshot.")), start == QLatin1String("added screenshot"));
        QVERIFY(!p.scope->read(aiIsPendingProvider));
        // The rows that stop everything end idle, and no cloud call is made, identify included.
        if (!goesOn) {
            QVERIFY(p.idle());
            QVERIFY(p.ports->calls.isEmpty());
            return;
        }
        QVERIFY(p.ports->recording);
        QVERIFY(p.pipeline().currentSessionId());
        test::waitFor(p.repository().handleNegativeButtonPress());
        test::settle();
        const QList<AITask> listed = p.scope->read(aiTasksProvider);
        QCOMPARE(listed.size(), 1);
        // The "added screenshot" session keeps its start capture (1). The unassigned start had no
        // capture at all (0).
        QCOMPARE(listed.first().screenshots().value_or(QList<QByteArray>{}).size(), start == QLatin1String("added screenshot") ? 1 : 0);
    }

    // A placeholder patient that cannot be made: a first press on an unknown screen stops
    // everything; a start without a patient records nothing.
    void aPlaceholderThatCannotBeMade_data()
    {
        QTest::addColumn<bool>("firstPress");
        QTest::addColumn<QString>("message");
        QTest::newRow("first press") << true << "No patient identified from screenshot.";
        QTest::newRow("without a patient") << false << "Failed to start an unassigned task.";
    }

    // The placeholder cannot be created. On a first press the recorder has already started once
    // before the session is given up; startUnassigned never starts it. The same log line appears
    // in both cases, followed by different messages.
    void aPlaceholderThatCannotBeMade()
    {
        QFETCH(bool, firstPress);
        QFETCH(QString, message);
        Pipeline p;
        p.ports->placeholderFails = true;
        ConsoleLogCapture log;
        if (firstPress)
            test::waitFor(p.repository().handlePositiveButtonPress(), 60000, &p.clock);
        else
            test::waitFor(p.repository().startUnassigned());
        QVERIFY(log.contains(QStringLiteral("[CF] failed to create unidentified patient: the database is unreachable")));
        QCOMPARE(snackbarsOf(log), QStringList{message});
        QVERIFY(p.idle());
        QCOMPARE(p.ports->recorderStarts, firstPress ? 1 : 0);
    }

    // A task document that cannot be written: printed and told; a placeholder patient is dropped.
    void aTaskThatCannotBeQueued_data() { sessionKindRows(); }

    // The session id becomes the task id in the log. The message is the same for both kinds. Only
    // a placeholder session discards its placeholder, and both kinds end idle.
    void aTaskThatCannotBeQueued()
    {
        QFETCH(bool, onPlaceholder);
        Pipeline p;
        p.ports->recordingPath = p.audioPath;
        p.ports->createFails = true;
        p.startSession(onPlaceholder);
        const QString taskId = *p.pipeline().currentSessionId();
        ConsoleLogCapture log;
        test::waitFor(p.repository().handleNegativeButtonPress(), 60000, &p.clock);
        QVERIFY(log.contains(QStringLiteral("[CF] Failed to create task %1: the database is unreachable").arg(taskId)));
        QCOMPARE(snackbarsOf(log), QStringList{QStringLiteral("Failed to queue AI task.")});
        QCOMPARE(p.ports->discarded, onPlaceholder ? QStringList{QStringLiteral("placeholder-1")} : QStringList{});
        QVERIFY(p.idle());
    }

    // Identifying without recording: each outcome is told; a match shows the patient's route
    // without making it the session's patient.
    void identifyingWithoutRecording_data()
    {
        // Each row gives an outcome, the log line expected, and the final snackbar message.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("no screenshot") << "no screenshot" << "[CF] Failed to capture screenshot for identification."
                                       << "Failed to capture screenshot.";
        QTest::newRow("empty screenshot") << "empty screenshot" << "[CF] Failed to capture screenshot for identification."
                                          << "Failed to capture screenshot.";
        QTest::newRow("the call fails") << "call fails"
                                        << "[CF] identifyPatient error: [firebase_functions/internal] the function crashed"
                                        << "Error identifying patient.";
        QTest::newRow("nobody") << "nobody" << "[CF] Patient could not be identified from screenshot."
                                << "Could not identify patient from screen.";
        QTest::newRow("identified") << "identified" << "[CF] Patient identified: patient-7" << "Patient identified and selected.";
    }

    // Every outcome first shows "Identifying patient from screen...". Only a match navigates, to
    // "/patient-7". The ports record a call only for "identified" and "nobody". The pipeline ends
    // idle, so the match does not become the selected patient.
    void identifyingWithoutRecording()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, line);
        QFETCH(QString, message);
        Pipeline p;
        p.identifyOutcome(outcome);
        ConsoleLogCapture log;
        test::waitFor(p.repository().identifyPatientOnly());
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
        QCOMPARE(snackbarsOf(log), (QStringList{QStringLiteral("Identifying patient from screen..."), message}));
        QCOMPARE(p.navigation->paths,
                 outcome == QLatin1String("identified") ? QStringList{QStringLiteral("/patient-7")} : QStringList{});
        QCOMPARE(p.ports->calls.size(), outcome == QLatin1String("identified") || outcome == QLatin1String("nobody") ? 1 : 0);
        QVERIFY(p.idle());
    }

    // A stop while a first press still identifies (recording, no patient yet) stops the
    // recording and queues nothing; the press then opens its session without a recording.
    void aStopWhileAFirstPressIdentifies()
    {
        Pipeline p;
        p.ports->recordingPath = p.audioPath;
        p.ports->functionCallDuration = 2s;
        QCoro::Task<> press = p.repository().handlePositiveButtonPress();
        test::settle();
        p.clock.advance(1s);
        test::settle();
        QCOMPARE(p.ports->calls, QStringList{QStringLiteral("identifyPatient")});
        QVERIFY(p.ports->recording);
        ConsoleLogCapture log;
        test::waitFor(p.repository().handleNegativeButtonPress());
        QVERIFY(log.contains(QStringLiteral("[CF] Error: No patient selected.")));
        QVERIFY(!p.ports->recording);
        QVERIFY(!p.scope->read(aiIsRecordingProvider));
        // When identification ends, the press still opens its session on placeholder-1, with no
        // recording behind it.
        p.clock.advance(2s);
        test::waitFor(std::move(press));
        test::settle();
        QVERIFY(p.ports->writes.isEmpty());
        QVERIFY(p.pipeline().currentSessionId());
        QCOMPARE(p.scope->read(aISelectedPatientIdProvider), std::optional<QString>(QStringLiteral("placeholder-1")));
        QVERIFY(!p.scope->read(aiIsRecordingProvider));
        // The session without a recording is dropped by the next stop, with its placeholder.
        test::waitFor(p.repository().handleNegativeButtonPress());
        test::settle();
        QVERIFY(p.idle());
        QCOMPARE(p.ports->discarded, QStringList{QStringLiteral("placeholder-1")});
        QVERIFY(p.ports->writes.isEmpty());
    }

    // Where each operation sends the router.
    void theRoutesThePipelineGoesTo_data()
    {
        // Each row gives an operation and the full list of router paths expected.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("first press") << "first press" << QStringList{"/startAi"};
        QTest::newRow("first press, then Stop AI") << "first press, then Stop AI" << QStringList{"/startAi", "/0"};
        QTest::newRow("chosen patient, then stop") << "chosen patient, then stop" << QStringList{"/patient-a"};
        QTest::newRow("without a patient, then stop") << "without a patient, then stop" << QStringList{"/0"};
        QTest::newRow("without a patient, then Stop AI") << "without a patient, then Stop AI" << QStringList{"/0"};
        QTest::newRow("Stop AI on /startAi") << "Stop AI on /startAi" << QStringList{"/0"};
        QTest::newRow("Stop AI elsewhere") << "Stop AI elsewhere" << QStringList{};
    }

    // A first press with a match goes to "/startAi", not to the patient's route; Stop AI after it
    // returns to "/0". A stop on a chosen patient goes to that patient's route. An unassigned
    // session ends at "/0". Stop AI without a session moves only from "/startAi".
    void theRoutesThePipelineGoesTo()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, paths);
        Pipeline p;
        p.ports->recordingPath = p.audioPath;
        if (operation.startsWith(QLatin1String("first press"))) {
            p.identifyOutcome(QStringLiteral("identified"));
            test::waitFor(p.repository().handlePositiveButtonPress(), 60000, &p.clock);
            QCOMPARE(p.scope->read(aISelectedPatientIdProvider), std::optional<QString>(QStringLiteral("patient-7")));
        } else if (operation.startsWith(QLatin1String("chosen patient"))) {
            test::waitFor(p.repository().startSelectedPatient(QStringLiteral("patient-a")));
        } else if (operation.startsWith(QLatin1String("without a patient"))) {
            test::waitFor(p.repository().startUnassigned());
        } else if (operation == QLatin1String("Stop AI on /startAi")) {
            p.navigation->current = QStringLiteral("/startAi");
        } else {
            p.navigation->current = QStringLiteral("/patient-b");
        }
        // Covers rows ending in "Stop AI" and the two rows starting with it. Rows ending in "stop"
        // use the End key, and "first press" rows get no stop.
        if (operation.endsWith(QLatin1String("Stop AI")) || operation.startsWith(QLatin1String("Stop AI")))
            test::waitFor(p.repository().stopProcessing());
        else if (operation.endsWith(QLatin1String("stop")))
            test::waitFor(p.repository().handleNegativeButtonPress());
        test::settle();
        QCOMPARE(p.navigation->paths, paths);
    }

    // Every cloud call of the pipeline runs in the region of the physician's practice, except
    // the cancel of a waiting task from a task list, which runs in "us-central1".
    void theRegionOfEachCloudCall_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("regions");
        // The practice region every call but one should use: the physician's location here is
        // Canada.
        const QString practice = locationRegion(Locations::canada);
        QTest::newRow("identify at a first press") << "first press" << QStringList{"identifyPatient " + practice};
        QTest::newRow("identify only") << "identify only" << QStringList{"identifyPatient " + practice};
        QTest::newRow("identify a waiting task") << "identify a waiting task" << QStringList{"identifyPatient " + practice};
        QTest::newRow("process") << "process" << QStringList{"processAiTaskV2 " + practice};
        QTest::newRow("drop the placeholder of a stop without audio")
            << "stop without audio" << QStringList{"resolveUnassignedTask " + practice};
        QTest::newRow("drop the placeholder of Stop AI") << "Stop AI" << QStringList{"resolveUnassignedTask " + practice};
        QTest::newRow("cancel a waiting task") << "cancel a waiting task" << QStringList{"resolveUnassignedTask us-central1"};
    }

    void theRegionOfEachCloudCall()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, regions);
        Pipeline p(Locations::canada);
        const AITask waiting = p.task(QStringLiteral("wait"), QStringLiteral("placeholder-9"), TaskStatus::awaitingPatient, 1);
        if (operation == QLatin1String("first press")) {
            p.identifyOutcome(QStringLiteral("identified"));
            test::waitFor(p.repository().handlePositiveButtonPress(), 60000, &p.clock);
        } else if (operation == QLatin1String("identify only")) {
            test::waitFor(p.repository().identifyPatientOnly());
        } else if (operation == QLatin1String("identify a waiting task")) {
            p.repository();
            p.list({waiting});
            // waitFor passes the result on. With the default answer nobody is found, so the result
            // is false, yet the call still runs in the practice region.
            QVERIFY(!test::waitFor(p.repository().identifyUnassignedTask(QStringLiteral("wait"))));
        } else if (operation == QLatin1String("process")) {
            const AITask task = p.task(QStringLiteral("t1"), QStringLiteral("patient-a"), TaskStatus::pending, 1);
            p.holdAudio(task);
            p.repository();
            p.list({task});
        } else if (operation == QLatin1String("stop without audio")) {
            test::waitFor(p.repository().startUnassigned());
            test::waitFor(p.repository().handleNegativeButtonPress());
        } else if (operation == QLatin1String("Stop AI")) {
            test::waitFor(p.repository().startUnassigned());
            test::waitFor(p.repository().stopProcessing());
        } else {
            // Cancel goes through the task notifier, so only that provider is built before the
            // list is delivered.
            p.scope->read(aiTasksProvider);
            p.list({waiting});
            test::waitFor(p.scope->notifier(aiTasksProvider).cancelTask(QStringLiteral("wait")));
        }
        test::settle();
        QCOMPARE(p.ports->regions, regions);
    }

    // Identifying the patient of a waiting task from a new screenshot: only a waiting task is
    // tried, and every failure is told.
    void identifyingAWaitingTask_data()
    {
        // Each row gives an outcome, the expected result, the number of screenshots taken, and the
        // snackbar messages.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("identified");
        QTest::addColumn<int>("screenshots");
        QTest::addColumn<QStringList>("messages");
        const QStringList notIdentified{QStringLiteral("Could not identify the patient from the screenshot.")};
        const QStringList noScreenshot{QStringLiteral("Error obtaining screenshot.")};
        QTest::newRow("no such task") << "no such task" << false << 0 << QStringList{};
        QTest::newRow("a task that does not wait") << "not waiting" << false << 0 << QStringList{};
        QTest::newRow("no screenshot") << "no screenshot" << false << 1 << noScreenshot;
        QTest::newRow("empty screenshot") << "empty screenshot" << false << 1 << noScreenshot;
        QTest::newRow("the call fails") << "call fails" << false << 1 << notIdentified;
        QTest::newRow("nobody") << "nobody" << false << 1 << notIdentified;
        QTest::newRow("identified") << "identified" << true << 1 << QStringList{};
    }

    // An unknown task and a task that is not waiting take no screenshot and show nothing. The
    // other rows take one screenshot. A missing or empty capture, a failed call, and no match each
    // show a message; a match returns true and shows none.
    void identifyingAWaitingTask()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, identified);
        QFETCH(int, screenshots);
        QFETCH(QStringList, messages);
        Pipeline p;
        p.repository();
        // The second task belongs to another machine, which keeps this pending task out of this
        // machine's queue, as the first test shows.
        p.list({p.task(QStringLiteral("wait"), QStringLiteral("placeholder-9"), TaskStatus::awaitingPatient, 1),
                p.task(QStringLiteral("pending"), QStringLiteral("patient-a"), TaskStatus::pending, 1, otherMachine)});
        QString taskId = QStringLiteral("wait");
        if (outcome == QLatin1String("no such task"))
            taskId = QStringLiteral("unknown");
        else if (outcome == QLatin1String("not waiting"))
            taskId = QStringLiteral("pending");
        p.identifyOutcome(outcome);
        ConsoleLogCapture log;
        QCOMPARE(test::waitFor(p.repository().identifyUnassignedTask(taskId)), identified);
        QCOMPARE(p.ports->screenshotsTaken, screenshots);
        QCOMPARE(snackbarsOf(log), messages);
        QCOMPARE(log.contains(QStringLiteral(
                     "[CF] identifyPatient for unassigned task failed: [firebase_functions/internal] the function crashed")),
                 outcome == QLatin1String("call fails"));
    }

    // A task whose recording file is gone fails with its path and is not sent.
    void aTaskWhoseRecordingIsGoneFails()
    {
        // The path points at a file that is never created. The failure text ends with that path,
        // and no process call is made.
        Pipeline p;
        const QString gone = p.dir.filePath(QStringLiteral("recording_gone.m4a"));
        const AITask task = p.task(QStringLiteral("t1"), QStringLiteral("patient-a"), TaskStatus::pending, 1);
        p.holdAudio(task, gone);
        ConsoleLogCapture log;
        p.repository();
        p.list({task});
        const QString expected = QStringLiteral("Bad state: Audio recording not found: ") + gone;
        QCOMPARE(p.ports->errorMessages.value(QStringLiteral("t1")), expected);
        QVERIFY(log.contains(QStringLiteral("[CF] task t1 failed: ") + expected));
        QVERIFY(p.ports->calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAiPipeline)
#include "test_ai_pipeline.moc"
