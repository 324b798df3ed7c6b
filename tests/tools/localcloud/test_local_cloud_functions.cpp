// The local cloud's four functions and its seed, against the Firestore emulator: the app's
// own callable client calls them as the signed-in test physician, and the test reads the
// outcome with administrator access.

#include "admin_database.h"
#include "seed.h"

#include "coro_wait.h"
#include "emr_screenshot.h"
#include "sample_recordings.h"
#include "signed_in_local_cloud.h"

#include "core/models/patient.h"
#include "core/models/user_model.h"
#include "core/services/cloud_function_requests.h"
#include "core/services/firebase_callable_service.h"
#include "platform/firebase/auth/firebase_auth.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/functions/functions_exception.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;
using firestore::Array;
using firestore::Map;
using firestore::Value;

namespace {

// The placeholder patient's id; makeWaitingTask creates it, verifyMovedTo expects it gone, and the
// last refusal row expects it to survive.
const QString placeholderId = QStringLiteral("placeholder-1");
// Every task in these tests uses this one id, so a task that is moved keeps the same final path
// segment and is found at patients/<target>/tasks/task-1.
const QString taskId = QStringLiteral("task-1");

// The request the app sends for the test task: 3000 bytes of audio, two screenshots.
cloud_functions::ProcessTaskRequest processRequest(const QString &patientId)
{
    // The byte count, the screenshot count and createdAt are the values that
    // processAiTaskV2CompletesTheTaskAndFillsTheSections looks for in the transcript; location
    // matches the region passed to every call.
    cloud_functions::ProcessTaskRequest request;
    request.taskId = taskId;
    request.patientId = patientId;
    // Filler bytes, not a real recording; the test that listens to audio replaces this field with
    // a generated file.
    request.audio = QByteArray(3000, '\x11');
    request.screenshots = QList<QByteArray>{QByteArrayLiteral("one"), QByteArrayLiteral("two")};
    request.createdAt = QDateTime(QDate(2026, 1, 2), QTime(0, 15));
    request.location = QStringLiteral("us");
    return request;
}

// Holds the result of one call: on success the answer is filled and code stays empty, and on a
// FunctionsException only code is set, so tests assert success by comparing code with an empty
// string.
struct CallOutcome
{
    QVariantMap answer;
    QString code;
};

// Blocks until the callable finishes, using the app's own client with region "us"; only
// FunctionsException is caught, so any other exception escapes and ends the running test function.
CallOutcome call(const QString &name, const QVariantMap &data)
{
    CallOutcome outcome;
    try {
        // A new client is built for each call, so no state carries over between calls.
        outcome.answer = test::waitFor(FirebaseCallableService().call(name, data, QStringLiteral("us")));
    } catch (const functions::FunctionsException &error) {
        outcome.code = error.code();
    }
    return outcome;
}

} // namespace

// One local cloud serves every test function: initTestCase starts it once and init reseeds it
// before each function and each data row, so each test's writes go through the admin handle on
// fresh seed data.
class TestLocalCloudFunctions : public QObject
{
    Q_OBJECT

    test::SignedInLocalCloud m_cloud;
    // Optional because it can only be built after the cloud is up and its emulator address is
    // known; read and write dereference it, so they are valid only after initTestCase has
    // succeeded.
    std::optional<firestore::Firestore> m_admin;
    // The signed-in physician's uid, used as the placeholder's attached provider and as the
    // default task owner.
    QString m_uid;

    // Blocking admin helpers; write uses set without merge options, unlike the merge write in the
    // seed test, so it gives the document exactly the fields passed.
    firestore::DocumentSnapshot read(const QString &path) { return test::waitFor(m_admin->doc(path).get()); }
    void write(const QString &path, const Map &data) { test::waitFor(m_admin->doc(path).set(data)); }

    // A placeholder patient holding one task that waits for its patient, as the app makes them.
    void makeWaitingTask(const QString &userId = {})
    {
        // The placeholder is flagged isUnidentified and attached to m_uid, which is what lets the
        // caller cancel or assign it; the refusal rows depend on this to get past access checks.
        write(QStringLiteral("patients/") + placeholderId,
              {{QStringLiteral("isUnidentified"), true}, {QStringLiteral("deleted"), false},
               {QStringLiteral("firstName"), QStringLiteral("Unidentified")}, {QStringLiteral("lastName"), QStringLiteral("Patient")},
               {QStringLiteral("attachedProviders"), Array{m_uid}}});
        // awaitingPatient is the status that the identify and resolve functions act on; they
        // change it to pending when they move the task.
        makeTask(placeholderId, QStringLiteral("awaitingPatient"), userId);
    }

    // An empty userId means m_uid, so only assignRefusesAnotherPhysiciansTask makes a task owned
    // by someone else.
    void makeTask(const QString &patientId, const QString &status, const QString &userId = {})
    {
        // transcript and noteUpdates start as null, so a test can tell whether processAiTaskV2
        // filled them or left them alone, as in processAiTaskV2LeavesAClosedTaskAlone.
        write(QStringLiteral("patients/%1/tasks/%2").arg(patientId, taskId),
              {{QStringLiteral("userId"), userId.isEmpty() ? m_uid : userId},
               {QStringLiteral("patientId"), patientId},
               {QStringLiteral("patientName"), QStringLiteral("Unidentified patient")},
               {QStringLiteral("status"), status},
               {QStringLiteral("createdAt"), Value::serverTimestamp()},
               {QStringLiteral("deviceId"), QStringLiteral("device-1")},
               {QStringLiteral("transcript"), nullptr},
               {QStringLiteral("noteUpdates"), nullptr}});
    }

    // The waiting task now lies under `patientId`, pending, and the placeholder is gone.
    void verifyMovedTo(const QString &patientId, const QString &patientName)
    {
        // The moved copy must carry the target's id and name and the pending status, while keeping
        // its owner and device from the original task.
        const auto moved = read(QStringLiteral("patients/%1/tasks/%2").arg(patientId, taskId));
        QVERIFY(moved.exists());
        QCOMPARE(moved.get("status").toString(), QStringLiteral("pending"));
        QCOMPARE(moved.get("patientId").toString(), patientId);
        QCOMPARE(moved.get("patientName").toString(), patientName);
        QCOMPARE(moved.get("userId").toString(), m_uid);
        QCOMPARE(moved.get("deviceId").toString(), QStringLiteral("device-1"));
        // The old task and the placeholder patient must both be gone, so the move leaves no copy
        // behind.
        QVERIFY(!read(QStringLiteral("patients/%1/tasks/%2").arg(placeholderId, taskId)).exists());
        QVERIFY(!read(QStringLiteral("patients/") + placeholderId).exists());
    }

private slots:
    // QSKIP here skips the whole test case when the emulator is absent; any other start failure
    // fails it instead.
    void initTestCase()
    {
        if (!m_cloud.start()) {
            if (m_cloud.emulatorMissing())
                QSKIP(qPrintable(m_cloud.errorString()));
            QFAIL(qPrintable(m_cloud.errorString()));
        }
        // The admin handle points at the same emulator and project as the cloud, so it reads
        // exactly what the functions wrote.
        m_admin = localcloud::adminDatabase(m_cloud.emulatorAddress(), m_cloud.projectId());
        m_uid = m_cloud.uid();
    }

    // Runs before every test function and every data row, so documents written by one row do not
    // carry over into the next; the reseed output is shown on failure.
    void init()
    {
        QString output;
        QVERIFY2(m_cloud.reseed(&output), qPrintable(output));
    }

    // Checks that the seeded user profile and patient list hold what the other tests rely on.
    void seedMakesAnApprovedOnboardedPhysicianWithPatients()
    {
        // The seeded profile is the one the local sign-in signs in, and it reads as a whole profile.
        const UserModel user = UserModel::fromDocument(read(QStringLiteral("users/") + m_uid));
        QCOMPARE(user.uid(), m_uid);
        QVERIFY(user.isApproved());
        QVERIFY(user.onBoardingCompleted());
        QVERIFY(!user.isDeveloper());
        QCOMPARE(user.firstName(), QStringLiteral("Alex"));
        QCOMPARE(user.email(), QStringLiteral("alex.morgan@kelvo.local"));
        QVERIFY(user.createdAt().has_value());

        // Counts only patients attached to this physician; the total must equal the sample list,
        // and each of those must have a record number and must not be a placeholder.
        const auto patients = test::waitFor(m_admin->collection(QStringLiteral("patients"))
                                                .whereArrayContains(QStringLiteral("attachedProviders"), m_uid)
                                                .get());
        QCOMPARE(patients.size(), localcloud::samplePatients().size());
        for (const auto &document : patients.docs) {
            const Patient patient = Patient::fromDocument(document);
            QVERIFY(patient.mrn().has_value() && !patient.mrn()->isEmpty());
            QVERIFY(!patient.isUnidentified());
        }

        // Seeding again keeps what the physician changed meanwhile.
        test::waitFor(m_admin->doc(QStringLiteral("users/") + m_uid)
                          .set({{QStringLiteral("historyPref"), QStringLiteral("Brief.")}}, firestore::SetOptions::merge()));
        QVERIFY(m_cloud.seed());
        const UserModel again = UserModel::fromDocument(read(QStringLiteral("users/") + m_uid));
        QCOMPARE(again.historyPref(), std::optional<QString>(QStringLiteral("Brief.")));
        QCOMPARE(again.createdAt(), user.createdAt());
    }

    // Uses samples 1 and 2, so samplePatients must hold at least three entries. The last three
    // rows all expect no patient; the last one uses a number that does exist, but only on a
    // patient attached to someone else, so the match must be limited to the caller's patients.
    void identifyPatientReadsTheRecordNumber_data()
    {
        QTest::addColumn<QString>("mrn");
        QTest::addColumn<QString>("patientId");
        const auto &samples = localcloud::samplePatients();
        QTest::newRow("second sample") << samples[1].mrn << samples[1].id;
        QTest::newRow("third sample") << samples[2].mrn << samples[2].id;
        QTest::newRow("unknown number") << QStringLiteral("77788899") << QString();
        QTest::newRow("no number on screen") << QString() << QString();
        QTest::newRow("another physician's patient") << QStringLiteral("51515151") << QString();
    }
    void identifyPatientReadsTheRecordNumber()
    {
        QFETCH(QString, mrn);
        QFETCH(QString, patientId);
        // Written again for each row because init reseeds before every row.
        write(QStringLiteral("patients/other-physicians"),
              {{QStringLiteral("mrn"), QStringLiteral("51515151")}, {QStringLiteral("attachedProviders"), Array{QStringLiteral("someone-else")}}});
        const CallOutcome outcome = call(cloud_functions::identifyPatient,
                                         cloud_functions::identifyData(test::emrScreenshot(QStringLiteral("CHEN, SAMANTHA"), mrn), QStringLiteral("us")));
        // Even with no match the call raises no error; "nobody found" shows up only as an answer
        // without a patient.
        QCOMPARE(outcome.code, QString());
        const auto answer = cloud_functions::readIdentifyAnswer(outcome.answer);
        QCOMPARE(answer.hasPatient(), !patientId.isEmpty());
        if (!patientId.isEmpty())
            QCOMPARE(*answer.patientId, patientId);
    }

    // Here identifyPatient also gets the waiting task and placeholder ids, so a match moves the
    // task onto the found patient.
    void identifyPatientMovesTheWaitingTask()
    {
        makeWaitingTask();
        const auto &target = localcloud::samplePatients()[0];
        const CallOutcome outcome = call(cloud_functions::identifyPatient,
                                         cloud_functions::identifyUnassignedTaskData(test::emrScreenshot(QStringLiteral("RIVERA, JORDAN"), target.mrn),
                                                                                     QStringLiteral("us"), taskId, placeholderId));
        QCOMPARE(outcome.code, QString());
        QVERIFY(cloud_functions::readUnassignedTaskIdentified(outcome.answer));
        verifyMovedTo(target.id, QStringLiteral("Rivera, Jordan"));
    }

    // A screenshot with no record number finds nobody, so the task stays under the placeholder
    // with its status unchanged.
    void identifyPatientLeavesTheWaitingTaskWhenNobodyIsFound()
    {
        makeWaitingTask();
        const CallOutcome outcome = call(cloud_functions::identifyPatient,
                                         cloud_functions::identifyUnassignedTaskData(test::emrScreenshot(QStringLiteral("DOE, JANE"), QString()),
                                                                                     QStringLiteral("us"), taskId, placeholderId));
        QCOMPARE(outcome.code, QString());
        QVERIFY(!cloud_functions::readUnassignedTaskIdentified(outcome.answer));
        QCOMPARE(read(QStringLiteral("patients/%1/tasks/%2").arg(placeholderId, taskId)).get("status").toString(),
                 QStringLiteral("awaitingPatient"));
    }

    // The caller's writing preferences travel in request.user and come back as trailing
    // instructions in the matching sections.
    void processAiTaskV2CompletesTheTaskAndFillsTheSections()
    {
        const auto &sample = localcloud::samplePatients()[0];
        makeTask(sample.id, QStringLiteral("pending"));
        cloud_functions::ProcessTaskRequest request = processRequest(sample.id);
        request.user = {{QStringLiteral("historyPref"), QStringLiteral("Keep it short.")},
                        {QStringLiteral("rosPref"), QStringLiteral("Pertinent negatives only.")}};
        const CallOutcome outcome = call(cloud_functions::processAiTaskV2, cloud_functions::processTaskData(request));
        QCOMPARE(outcome.code, QString());
        QCOMPARE(outcome.answer.value("success"), QVariant(true));

        const auto task = read(QStringLiteral("patients/%1/tasks/%2").arg(sample.id, taskId));
        QCOMPARE(task.get("status").toString(), QStringLiteral("completed"));
        QVERIFY(task.get("completedAt").isTimestamp());
        const QString transcript = task.get("transcript").toString();
        // The transcript must contain the byte count, the screenshot count and the creation time
        // from processRequest.
        QVERIFY2(transcript.contains("3000 bytes") && transcript.contains("2 screenshot(s)") && transcript.contains("2026-01-02 24:15:00"),
                 qPrintable(transcript));
        // The expected shapes are: history as a string ending with its instruction, ros as a
        // two-item list ending with its instruction, and physicalExam as a one-item list.
        const Map notes = task.get("noteUpdates").toMap();
        QVERIFY(notes.value("history").toString().endsWith(QStringLiteral("Instructions: Keep it short.")));
        QCOMPARE(notes.value("ros").toArray().size(), 2);
        QCOMPARE(notes.value("ros").toArray().last().toString(), QStringLiteral("Instructions: Pertinent negatives only."));
        QCOMPARE(notes.value("physicalExam").toArray().size(), 1);

        // The patient's sections hold the same note, readable as a patient record.
        const Patient patient = Patient::fromDocument(read(QStringLiteral("patients/") + sample.id));
        QCOMPARE(patient.history(), std::optional<QString>(notes.value("history").toString()));
        QCOMPARE(patient.ros()->size(), 2);
        QCOMPARE(patient.assessmentAndPlan(), std::optional<QString>(notes.value("assessmentAndPlan").toString()));
        QCOMPARE(patient.transcripts()->value(0), transcript);
        QCOMPARE(patient.mrn(), std::optional<QString>(sample.mrn));
    }

    // The transcript says what was heard in the recording: its length and levels as FFmpeg
    // decodes them, and the words pocketsphinx recognises (reported, not checked: the
    // recognizer is weak on synthetic speech).
    void processAiTaskV2ListensToTheRecording_data()
    {
        // The recording kind, chosen in the test body.
        QTest::addColumn<QString>("recording");
        // The duration the generated file should have; negative marks rows whose bytes must fail
        // to decode.
        QTest::addColumn<double>("seconds"); // < 0: not decodable
        QTest::newRow("speech") << QStringLiteral("speech") << 4.0;
        QTest::newRow("silence") << QStringLiteral("silence") << 2.5;
        QTest::newRow("garbage bytes") << QStringLiteral("garbage") << -1.0;
        QTest::newRow("empty upload") << QStringLiteral("empty") << -1.0;
    }
    void processAiTaskV2ListensToTheRecording()
    {
        QFETCH(QString, recording);
        QFETCH(double, seconds);
        // Holds the files the generators write while making the recording; the directory is
        // removed when it goes out of scope.
        QTemporaryDir dir;
        QByteArray audio;
        if (recording == QLatin1String("speech"))
            audio = test::speechM4a(QDir(dir.path()), QStringLiteral("The patient has had chest pain since this morning."), seconds);
        else if (recording == QLatin1String("silence"))
            audio = test::silentM4a(QDir(dir.path()), seconds);
        else if (recording == QLatin1String("garbage"))
            audio = QByteArray("not a recording\n").repeated(200);
        // Only the empty row may end up with no bytes; in any other row an empty result means a
        // generator failed.
        QVERIFY2(recording == QLatin1String("empty") || !audio.isEmpty(), "espeak-ng or ffmpeg failed to make the recording");

        const auto &sample = localcloud::samplePatients()[1];
        makeTask(sample.id, QStringLiteral("pending"));
        cloud_functions::ProcessTaskRequest request = processRequest(sample.id);
        // Replaces the 3000-byte filler, so the first line must report this recording's own size,
        // for example 3200 for the garbage row.
        request.audio = audio;
        const CallOutcome outcome = call(cloud_functions::processAiTaskV2, cloud_functions::processTaskData(request));
        QCOMPARE(outcome.code, QString());
        QCOMPARE(outcome.answer.value("success"), QVariant(true));

        const auto task = read(QStringLiteral("patients/%1/tasks/%2").arg(sample.id, taskId));
        QCOMPARE(task.get("status").toString(), QStringLiteral("completed"));
        const QString transcript = task.get("transcript").toString();
        const QStringList lines = transcript.split(QLatin1Char('\n'));
        // The transcript is exactly three lines: a summary, the audio measurement, and what was
        // heard.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Local transcript of %1 bytes of audio/mp4 audio and 2 screenshot(s), recorded 2026-01-02 24:15:00.")
                               .arg(audio.size()));
        QVERIFY2(lines[2].startsWith(QStringLiteral("Heard: ")), qPrintable(lines[2]));
        qInfo("%s: %s", qPrintable(recording), qPrintable(lines[2]));
        // For undecodable input, the audio line gives a reason in parentheses and the heard line
        // is a fixed text.
        if (seconds < 0) {
            QVERIFY2(lines[1].startsWith(QStringLiteral("Audio: not decoded (")) && lines[1].endsWith(QLatin1Char(')')), qPrintable(lines[1]));
            QCOMPARE(lines[2], QStringLiteral("Heard: not transcribed (audio not decoded)"));
        } else {
            // Duration is given with two decimals and levels with one decimal or -inf; the regex
            // is static, so it is compiled only once.
            static const QRegularExpression audioLine(
                QStringLiteral("^Audio: (\\d+\\.\\d\\d) s, mean level (-?\\d+\\.\\d|-inf) dB, peak level (-?\\d+\\.\\d|-inf) dB$"));
            const QRegularExpressionMatch match = audioLine.match(lines[1]);
            QVERIFY2(match.hasMatch(), qPrintable(lines[1]));
            // Allows 0.1 s either side, so the 4.0 s speech row accepts 3.90 to 4.10.
            QVERIFY2(qAbs(match.captured(1).toDouble() - seconds) <= 0.1, qPrintable(lines[1]));
            // "-inf" reads as no number, which counts as silence.
            bool measured = false;
            const double mean = match.captured(2).toDouble(&measured);
            const double peak = match.captured(3).toDouble();
            // Speech must be clearly audible (mean above -45 dB, peak above -20 dB) and must have
            // been transcribed into something, though the words are only logged.
            if (recording == QLatin1String("speech")) {
                QVERIFY2(measured && mean > -45 && peak > -20, qPrintable(lines[1]));
                QVERIFY(lines[2] != QStringLiteral("Heard: nothing recognised") && !lines[2].contains(QStringLiteral("not transcribed")));
            } else {
                // Silence must measure at or below -60 dB for both mean and peak, unless no level
                // was measured at all; recognising nothing is allowed here, but skipping
                // transcription is not.
                QVERIFY2(!measured || (mean <= -60 && peak <= -60), qPrintable(lines[1]));
                QVERIFY(!lines[2].contains(QStringLiteral("not transcribed")));
            }
        }
        // The patient's first transcript must equal the task's, just as in the test that fills the
        // sections.
        const Patient patient = Patient::fromDocument(read(QStringLiteral("patients/") + sample.id));
        QCOMPARE(patient.transcripts()->value(0), transcript);
    }

    // A canceled task is answered with success false and its status, not with an error code; the
    // task, its null transcript and the patient's missing history must all stay as they were.
    void processAiTaskV2LeavesAClosedTaskAlone()
    {
        const auto &sample = localcloud::samplePatients()[0];
        makeTask(sample.id, QStringLiteral("canceled"));
        const cloud_functions::ProcessTaskRequest request = processRequest(sample.id);
        const CallOutcome outcome = call(cloud_functions::processAiTaskV2, cloud_functions::processTaskData(request));
        QCOMPARE(outcome.code, QString());
        QCOMPARE(outcome.answer.value("success"), QVariant(false));
        QCOMPARE(outcome.answer.value("status").toString(), QStringLiteral("canceled"));
        const auto task = read(QStringLiteral("patients/%1/tasks/%2").arg(sample.id, taskId));
        QCOMPARE(task.get("status").toString(), QStringLiteral("canceled"));
        QVERIFY(task.get("transcript").isNull());
        QVERIFY(!read(QStringLiteral("patients/") + sample.id).data().contains("history"));
    }

    // Cancelling deletes the placeholder patient and its task.
    void resolveUnassignedTaskCancelDropsThePlaceholder()
    {
        makeWaitingTask();
        const CallOutcome outcome = call(cloud_functions::resolveUnassignedTask, cloud_functions::cancelUnassignedTaskData(placeholderId));
        QCOMPARE(outcome.code, QString());
        QVERIFY(!read(QStringLiteral("patients/") + placeholderId).exists());
        QVERIFY(!read(QStringLiteral("patients/%1/tasks/%2").arg(placeholderId, taskId)).exists());
        // Cancelling again finds nothing left to drop.
        QCOMPARE(call(cloud_functions::resolveUnassignedTask, cloud_functions::cancelUnassignedTaskData(placeholderId)).code, QString());
    }

    // No screenshot is sent on this path, so the expected patient name must come from the target
    // patient's record.
    void resolveUnassignedTaskAssignMovesTheTask()
    {
        makeWaitingTask();
        const auto &target = localcloud::samplePatients()[2];
        const CallOutcome outcome = call(cloud_functions::resolveUnassignedTask,
                                         cloud_functions::assignUnassignedTaskData(placeholderId, taskId, target.id));
        QCOMPARE(outcome.code, QString());
        verifyMovedTo(target.id, QStringLiteral("Okafor, Daniel"));
    }

    // The functions write as administrator, so they refuse what the caller may not touch.
    void refusalsLeaveTheDataAsItWas_data()
    {
        // Each row gives a function, its payload, the error code expected, and a document path
        // that must still exist afterwards.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("intact");
        const QString real = localcloud::samplePatients()[0].id;
        // A seeded patient is not a placeholder, so cancelling it is refused, and the patient
        // survives.
        QTest::newRow("cancel on a real patient") << cloud_functions::resolveUnassignedTask
                                                  << cloud_functions::cancelUnassignedTaskData(real) << "failed-precondition"
                                                  << "patients/" + real;
        // The patient is attached only to someone-else, so the caller may not delete it.
        QTest::newRow("delete another physician's patient")
            << cloud_functions::deletePatient << cloud_functions::deletePatientData("other-physicians") << "permission-denied"
            << "patients/other-physicians";
        // The assignment target belongs to another physician, so the task must stay under the
        // placeholder.
        QTest::newRow("assign to another physician's patient")
            << cloud_functions::resolveUnassignedTask
            << cloud_functions::assignUnassignedTaskData(placeholderId, taskId, "other-physicians") << "permission-denied"
            << QStringLiteral("patients/%1/tasks/%2").arg(placeholderId, taskId);
        // A target id with no patient behind it gives not-found, and the task stays put.
        QTest::newRow("assign to a missing patient")
            << cloud_functions::resolveUnassignedTask << cloud_functions::assignUnassignedTaskData(placeholderId, taskId, "nobody")
            << "not-found" << QStringLiteral("patients/%1/tasks/%2").arg(placeholderId, taskId);
        // The placeholder path here is an unrelated document that must survive a failed delete.
        QTest::newRow("delete a missing patient") << cloud_functions::deletePatient << cloud_functions::deletePatientData("nobody")
                                                  << "not-found" << "patients/" + placeholderId;
    }
    void refusalsLeaveTheDataAsItWas()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, data);
        QFETCH(QString, code);
        QFETCH(QString, intact);
        // Every row gets the same setup, written after init's reseed.
        makeWaitingTask();
        write(QStringLiteral("patients/other-physicians"),
              {{QStringLiteral("mrn"), QStringLiteral("51515151")}, {QStringLiteral("attachedProviders"), Array{QStringLiteral("someone-else")}}});
        QCOMPARE(call(name, data).code, code);
        QVERIFY(read(intact).exists());
    }

    // The placeholder is attached to the caller, but the task inside it belongs to someone-else,
    // which alone is enough for the refusal.
    void assignRefusesAnotherPhysiciansTask()
    {
        makeWaitingTask(QStringLiteral("someone-else"));
        const CallOutcome outcome = call(cloud_functions::resolveUnassignedTask,
                                         cloud_functions::assignUnassignedTaskData(placeholderId, taskId, localcloud::samplePatients()[0].id));
        QCOMPARE(outcome.code, QStringLiteral("permission-denied"));
        QVERIFY(read(QStringLiteral("patients/%1/tasks/%2").arg(placeholderId, taskId)).exists());
    }

    // A caller that hangs up while its function runs (a client past its time-out, an app that
    // was killed) leaves the local cloud serving the next caller.
    void callerThatHangsUpLeavesTheCloudServing()
    {
        // Skips the callable client and sends raw HTTP, so the test can close the socket before
        // the answer arrives; the request carries the same token and the {"data": …} body the
        // client would send.
        const std::optional<QString> token = test::waitFor(FirebaseApp::instance().auth().getIdToken());
        QVERIFY(token);
        const QUrl url = FirebaseApp::instance().options().callableFunctionUrl(QStringLiteral("us-central1"),
                                                                                cloud_functions::identifyPatient);
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("data"),
            QJsonObject::fromVariantMap(cloud_functions::identifyData(
                test::emrScreenshot(QStringLiteral("CHEN, SAMANTHA"), localcloud::samplePatients()[1].mrn), QStringLiteral("us")))}}).toJson();
        QTcpSocket caller;
        caller.connectToHost(url.host(), quint16(url.port()));
        QVERIFY(caller.waitForConnected(5000));
        caller.write(QStringLiteral("POST %1 HTTP/1.1\r\nHost: %2:%3\r\nContent-Type: application/json\r\n"
                                    "Authorization: Bearer %4\r\nContent-Length: %5\r\n\r\n")
                         .arg(url.path(), url.host()).arg(url.port()).arg(*token).arg(body.size()).toUtf8() + body);
        // Flushes the whole request before aborting, so the cloud receives a complete call and
        // sees its caller leave mid-call, not a cut-off request.
        while (caller.bytesToWrite() > 0)
            QVERIFY(caller.waitForBytesWritten(5000));
        // abort closes the socket at once without waiting for any reply.
        caller.abort();

        // Waits up to 60 s for the cloud's log line saying it noticed the caller leave; the test
        // fails if the process ended or the line never came.
        QVERIFY2(m_cloud.cloud().waitForOutput(QStringLiteral("kelvo-localcloud: the caller of identifyPatient left before its answer"), 60000),
                 "the local cloud ended, or never finished the call");
        QVERIFY(m_cloud.cloud().running());
        // An ordinary call afterwards must still succeed, which shows the cloud keeps answering;
        // the deleted sample comes back with the next reseed.
        const CallOutcome next = call(cloud_functions::deletePatient, cloud_functions::deletePatientData(localcloud::samplePatients()[2].id));
        QCOMPARE(next.code, QString());
    }

    // Deleting a patient also removes the task stored under it.
    void deletePatientRemovesItWithItsTasks()
    {
        const auto &sample = localcloud::samplePatients()[1];
        makeTask(sample.id, QStringLiteral("completed"));
        const CallOutcome outcome = call(cloud_functions::deletePatient, cloud_functions::deletePatientData(sample.id));
        QCOMPARE(outcome.code, QString());
        QVERIFY(!read(QStringLiteral("patients/") + sample.id).exists());
        QVERIFY(!read(QStringLiteral("patients/%1/tasks/%2").arg(sample.id, taskId)).exists());
    }

    void deletePatientSharedWithAnotherPhysicianOnlyDetaches()
    {
        const auto &sample = localcloud::samplePatients()[1];
        // update replaces only attachedProviders, adding a second physician to the patient.
        test::waitFor(m_admin->doc(QStringLiteral("patients/") + sample.id)
                          .update({{QStringLiteral("attachedProviders"), Array{m_uid, QStringLiteral("colleague")}}}));
        // With a second provider attached, the delete succeeds but only removes the caller from
        // the list, leaving the colleague alone.
        QCOMPARE(call(cloud_functions::deletePatient, cloud_functions::deletePatientData(sample.id)).code, QString());
        const auto patient = read(QStringLiteral("patients/") + sample.id);
        QVERIFY(patient.exists());
        QCOMPARE(patient.get("attachedProviders"), Value(Array{QStringLiteral("colleague")}));
    }
};

// Runs the slots in declaration order: initTestCase once, then init before each function and each
// data row.
QTEST_MAIN(TestLocalCloudFunctions)
#include "test_local_cloud_functions.moc"
