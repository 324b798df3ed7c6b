// The storage repository's tasks against the Firestore emulator and its access rules.
#include "storage_test_fixture.h"

#include "core/models/record_format_error.h"
#include "core/repositories/document_ids.h"
#include "platform/async/manual_clock.h"

using namespace kelvo;
using namespace kelvo::test;
using firestore::Array;
using firestore::DocumentSnapshot;
using firestore::Map;
using firestore::Timestamp;
using firestore::Value;

// Each slot runs once per case between init and cleanup, and all cases share one storage emulator
// that is started and stopped only once around the whole run.
class TestStorageTasks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The emulator is started once for every case below, and a failed start reports its
        // errorString as the failure text.
        QVERIFY2(m_storage.start(), qPrintable(m_storage.errorString()));
    }
    void init()
    {
        // Every case starts from an empty database holding only patient p1, which lists physicianA
        // among its attachedProviders; the discontinue case relies on this patient document
        // existing.
        QVERIFY(m_storage.clear());
        run(m_storage.admin->doc("patients/p1").set({{"attachedProviders", Array{physicianA}}, {"firstName", "Ann"}}));
    }
    // Each case is ended on the shared storage before the next case clears it.
    void cleanup() { m_storage.endCase(); }
    void cleanupTestCase() { m_storage.stop(); }

    // Each row pairs a stored task map with whether fromDocument accepts it: known fields with the
    // wrong type throw RecordFormatError, while an unknown status name or a text noteUpdates still
    // read.
    void taskDocumentsRead_data()
    {
        QTest::addColumn<Map>("data");
        QTest::addColumn<bool>("readable");
        QTest::newRow("bare") << Map{} << true;
        QTest::newRow("unknown status") << Map{{"status", "paused"}} << true;
        QTest::newRow("note updates as text") << Map{{"noteUpdates", "text"}} << true;
        QTest::newRow("name as number") << Map{{"patientName", 3}} << false;
        QTest::newRow("patient id as number") << Map{{"patientId", 3}} << false;
        QTest::newRow("created as text") << Map{{"createdAt", "yesterday"}} << false;
        QTest::newRow("message as list") << Map{{"errorMessage", Array{}}} << false;
    }
    // The task id and patient id come from the path patients/p1/tasks/t1 and not from the data. A
    // manual clock is installed so that a missing createdAt can be compared exactly with
    // LocalDateTime::now().
    void taskDocumentsRead()
    {
        QFETCH(Map, data);
        QFETCH(bool, readable);
        ManualClock clock;
        ScopedClock installed(clock);
        const DocumentSnapshot document(QStringLiteral("patients/p1/tasks/t1"), true, data);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(RecordFormatError, AITask::fromDocument(document));
            return;
        }
        const AITask task = AITask::fromDocument(document);
        QCOMPARE(task.id(), QStringLiteral("t1"));
        QCOMPARE(task.patientId(), std::optional<QString>("p1"));
        // An absent patientName reads as an empty string.
        QCOMPARE(task.patientName(), QString());
        QCOMPARE(task.status(), TaskStatus::error); // absent or naming no status
        QCOMPARE(task.createdAt(), LocalDateTime::now());
        // noteUpdates reads as false both when it is absent and when it is stored as text.
        QVERIFY(!task.noteUpdates());
    }

    // userId is taken from the signed-in physician, so it is not passed to createTask. A pending
    // task created without a message gets neither errorMessage nor completedAt, and transcript is
    // written as an explicit null.
    void createdTasksHoldTheirFields()
    {
        FirebaseStorageRepository &repository = m_storage.a->repository();
        run(repository.createTask("t1", "p1", "Doe, Ann", TaskStatus::pending, "device-1"));
        Map stored = run(m_storage.admin->doc("patients/p1/tasks/t1").get()).data();
        QCOMPARE(stored.value("userId"), Value(physicianA));
        QCOMPARE(stored.value("status"), Value("pending"));
        QVERIFY(stored.value("createdAt").isTimestamp());
        QVERIFY(stored.contains("transcript") && stored.value("transcript").isNull());
        QVERIFY(!stored.contains("errorMessage") && !stored.contains("completedAt"));

        // An error task created with an empty message stores that message as empty text and is
        // stamped with completedAt.
        run(repository.createTask("t2", "p1", "Doe, Ann", TaskStatus::error, "device-1", QString()));
        stored = run(m_storage.admin->doc("patients/p1/tasks/t2").get()).data();
        QCOMPARE(stored.value("errorMessage"), Value(""));
        QVERIFY(stored.value("completedAt").isTimestamp());

        // Patient ids that name no patient document, such as "0", "empty" or a path, are refused
        // with RefusedDocumentIdError, and so is a task id that contains a slash.
        for (const QString &patient : {QStringLiteral("0"), QStringLiteral("empty"), QStringLiteral("p1/tasks/x")})
            QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.createTask("t3", patient, "", TaskStatus::pending, "d")));
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.createTask("a/b", "p1", "", TaskStatus::pending, "d")));
        // Without a signed-in user, createTask fails with this message rather than throwing.
        m_storage.a->signedIn->user.reset();
        QCOMPARE(failureOf(repository.createTask("t3", "p1", "", TaskStatus::pending, "d")), QStringLiteral("No authenticated user found"));
        // Only t1 and t2 exist, so the refused calls and the failed call wrote nothing.
        QCOMPARE(run(m_storage.admin->collection("patients/p1/tasks").get()).size(), 2);
    }

    // transitionTask writes only when the stored status is one of the given statuses, and it
    // returns whether it wrote.
    void transitionsCheckTheCurrentStatus()
    {
        FirebaseStorageRepository &repository = m_storage.a->repository();
        const QList<TaskStatus> sending{TaskStatus::pending, TaskStatus::processing};
        run(repository.createTask("t1", "p1", "Doe, Ann", TaskStatus::pending, "device-1"));

        // A long failure text is kept to 500 UTF-16 units, never splitting a surrogate pair.
        const QString longText = QString(499, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(20, 'y');
        // Worked example: the text is 499 'x', then a surrogate pair, then 20 'y', 521 units in
        // all. Cutting at 500 would split the pair, so only the 499 'x' are kept. Moving the task
        // to error also stamps completedAt.
        QVERIFY(run(repository.transitionTask("p1", "t1", sending, TaskStatus::error, longText)));
        Map stored = run(m_storage.admin->doc("patients/p1/tasks/t1").get()).data();
        QCOMPARE(stored.value("errorMessage"), Value(QString(499, 'x')));
        const Value completedAt = stored.value("completedAt");
        QVERIFY(completedAt.isTimestamp());

        // The status moved on: nothing is written.
        QVERIFY(!run(repository.transitionTask("p1", "t1", sending, TaskStatus::error, QStringLiteral("again"))));
        QCOMPARE(run(m_storage.admin->doc("patients/p1/tasks/t1").get()).data(), stored);

        // Retry clears the message and keeps completedAt.
        QVERIFY(run(repository.transitionTask("p1", "t1", {TaskStatus::error}, TaskStatus::pending)));
        stored = run(m_storage.admin->doc("patients/p1/tasks/t1").get()).data();
        QVERIFY(stored.value("errorMessage").isNull());
        QCOMPARE(stored.value("completedAt"), completedAt);

        // Completed by the cloud: a late failure report does not overwrite it.
        run(m_storage.admin->doc("patients/p1/tasks/t1").update({{"status", "completed"}}));
        QVERIFY(!run(repository.transitionTask("p1", "t1", sending, TaskStatus::error, QStringLiteral("late"))));
        QVERIFY(!run(repository.transitionTask("p1", "missing", sending, TaskStatus::error)));

        // An unknown stored status reads as error, so a retry moves it.
        run(m_storage.admin->doc("patients/p1/tasks/t2").set({{"userId", physicianA}, {"status", "paused"}}));
        QVERIFY(run(repository.transitionTask("p1", "t2", {TaskStatus::error}, TaskStatus::canceled)));
        stored = run(m_storage.admin->doc("patients/p1/tasks/t2").get()).data();
        QCOMPARE(stored.value("status"), Value("canceled"));
        QVERIFY(!stored.contains("completedAt"));

        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.transitionTask("0", "t1", sending, TaskStatus::error)));
    }

    // Worked example: tasks t00 to t24 are spread over p0, p1 and p2 by i % 3, and each has
    // createdAt 1000 + i. The 20 newest are t05 to t24, and t20 is skipped because its name is
    // unreadable, which leaves 19, newest first. The task belonging to physicianB has the newest
    // time but stays out.
    void theTaskStreamHoldsTheTwentyNewest()
    {
        for (int i = 0; i < 25; ++i) {
            Map task{{"userId", physicianA}, {"status", "completed"}, {"createdAt", Timestamp{1000 + i, 0}},
                     {"patientName", "Doe, Ann"}};
            if (i == 20)
                task.insert("patientName", 7); // unreadable
            // The ids are padded to two digits, so task 5 is t05.
            run(m_storage.admin->doc(QStringLiteral("patients/p%1/tasks/t%2").arg(i % 3).arg(i, 2, 10, QLatin1Char('0'))).set(task));
        }
        run(m_storage.admin->doc("patients/p1/tasks/other").set({{"userId", physicianB}, {"createdAt", Timestamp{5000, 0}}}));

        ConsoleLogCapture log;
        Collected<QList<AITask>> tasks(m_storage.a->repository().watchTasks(physicianA));
        QTRY_COMPARE_WITH_TIMEOUT(tasks.values->size(), 1, 20000);
        const QList<AITask> list = tasks.values->at(0);
        QCOMPARE(list.size(), 19);
        QCOMPARE(list.first().id(), QStringLiteral("t24"));
        QCOMPARE(list.last().id(), QStringLiteral("t05"));
        QCOMPARE(list.first().patientId(), std::optional<QString>("p0"));
        QVERIFY(anyLineStartsWith(log, "[Storage Repo][Tasks] skipping t20: "));

        // p1 holds the tasks where i % 3 == 1, that is i = 1, 4, … 22, eight in all, with t22 the
        // newest.
        Collected<QList<AITask>> patientTasks(m_storage.a->repository().watchPatientTasks("p1", physicianA));
        QTRY_COMPARE_WITH_TIMEOUT(patientTasks.values->size(), 1, 20000);
        QCOMPARE(patientTasks.values->at(0).size(), 8);
        QCOMPARE(patientTasks.values->at(0).first().id(), QStringLiteral("t22"));

        // A patient id that is a path gives one empty list at once, without waiting for the
        // emulator.
        Collected<QList<AITask>> noPatient(m_storage.a->repository().watchPatientTasks("p1/tasks/t01", physicianA));
        QCOMPARE(noPatient.values->size(), 1);
        QVERIFY(noPatient.values->at(0).isEmpty());
    }

    // physicianB signs in through a separate scope on the same emulator.
    void anotherPhysicianReachesNoTask()
    {
        run(m_storage.a->repository().createTask("t1", "p1", "Doe, Ann", TaskStatus::pending, "device-1"));
        PhysicianScope b(m_storage.port(), physicianB);
        Collected<QList<AITask>> own(b.repository().watchTasks(physicianB));
        QTRY_COMPARE_WITH_TIMEOUT(own.values->size(), 1, 20000);
        QVERIFY(own.values->at(0).isEmpty());
        // Asking for the first physician's tasks: the refusal reaches the listener.
        Collected<QList<AITask>> theirs(b.repository().watchPatientTasks("p1", physicianA));
        QTRY_COMPARE_WITH_TIMEOUT(theirs.errors->size(), 1, 20000);
        QVERIFY(theirs.errors->at(0).contains("permission-denied"));
        QVERIFY(failureOf(b.repository().transitionTask("p1", "t1", {TaskStatus::pending}, TaskStatus::canceled)).contains("permission-denied"));
        QVERIFY(failureOf(b.repository().discontinueTask("p1", "t1")).contains("permission-denied"));
    }

    void discontinuedTasksAreAddedOnce()
    {
        FirebaseStorageRepository &repository = m_storage.a->repository();
        run(repository.discontinueTask("p1", "t1"));
        run(repository.discontinueTask("p1", "t1"));
        run(repository.discontinueTask("p1", "t2"));
        QCOMPARE(run(m_storage.admin->doc("patients/p1").get()).get("discontinuedTasks"), Value(Array{"t1", "t2"}));
        QVERIFY(!failureOf(repository.discontinueTask("missing", "t1")).isEmpty()); // an update needs the patient
        QVERIFY_THROWS_EXCEPTION(RefusedDocumentIdError, run(repository.discontinueTask("not found", "t1")));
    }

private:
    // The emulator with its admin handle, plus scope a, which writes as physicianA.
    StorageEmulator m_storage;
};

// The macro creates a QCoreApplication with no GUI and runs every slot above.
QTEST_GUILESS_MAIN(TestStorageTasks)
#include "test_storage_tasks.moc"
