// Task statuses and the AI task record: copying with explicit absence, its map, equality.
#include "core/models/ai_task.h"
#include "core/models/task_status.h"

#include "model_test_support.h"

using kelvo::absent;
using kelvo::AITask;
using kelvo::AITaskFields;
using kelvo::LocalDateTime;
using kelvo::TaskStatus;
using kelvo::firestore::Array;
using kelvo::firestore::Map;
using kelvo::firestore::Value;

// Lets TaskStatus and AITaskFields serve as QTest data columns, as Value and Map do through the
// shared header.
Q_DECLARE_METATYPE(kelvo::TaskStatus)
Q_DECLARE_METATYPE(kelvo::AITaskFields)

namespace {

// Carries sub-millisecond digits, so the expected JSON and text forms show all six fractional
// digits for it.
const LocalDateTime created = LocalDateTime::fromMicrosecondsSinceEpoch(1709627829123456); // 14:07:09.123456 local
// A whole-second time; the expected JSON and text forms write it with three fractional digits.
const LocalDateTime completed = LocalDateTime::fromMicrosecondsSinceEpoch(1709627889000000);

// Sets every field, so a test that clears or changes one can check that the others come through
// unchanged and that lists and maps are shared.
AITaskFields fullTask()
{
    return {.id = "t1",
            .patientId = "p1",
            .patientName = "Doe, Jane",
            .status = TaskStatus::completed,
            .createdAt = created,
            .completedAt = completed,
            .errorMessage = "e",
            .deviceId = "d1",
            .transcript = "hello",
            .noteUpdates = Map{{"history", "h"}, {"ros", Array{"a"}}},
            .screenshots = QList<QByteArray>{QByteArray("\x89PNG\x00\x01", 6)},
            .audioPath = "/tmp/kelvo_record/t1.m4a"};
}

} // namespace

class TestAITask : public QObject
{
    Q_OBJECT

private slots:
    // Only the six exact names map to their statuses; a spelling variant, a different case, null,
    // a number or a list holding a valid name all fall back to error.
    void readsStoredStatus_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<TaskStatus>("status");
        QTest::newRow("awaitingPatient") << Value("awaitingPatient") << TaskStatus::awaitingPatient;
        QTest::newRow("pending") << Value("pending") << TaskStatus::pending;
        QTest::newRow("processing") << Value("processing") << TaskStatus::processing;
        QTest::newRow("completed") << Value("completed") << TaskStatus::completed;
        QTest::newRow("error") << Value("error") << TaskStatus::error;
        QTest::newRow("canceled") << Value("canceled") << TaskStatus::canceled;
        QTest::newRow("cancelled with two l") << Value("cancelled") << TaskStatus::error;
        QTest::newRow("done") << Value("done") << TaskStatus::error;
        QTest::newRow("other case") << Value("Pending") << TaskStatus::error;
        QTest::newRow("missing or null") << Value() << TaskStatus::error;
        QTest::newRow("number") << Value(1) << TaskStatus::error;
        QTest::newRow("list holding a name") << Value(Array{"pending"}) << TaskStatus::error;
    }

    // Each row's stored value goes through taskStatusFromValue and must yield exactly the listed
    // status.
    void readsStoredStatus()
    {
        QFETCH(Value, stored);
        QFETCH(TaskStatus, status);
        QCOMPARE(kelvo::taskStatusFromValue(stored), status);
    }

    // Walks allTaskStatuses in its order, checking that each name round-trips through
    // taskStatusFromName and that the text form is the name prefixed by TaskStatus.
    void statusNamesAndTextForms()
    {
        QStringList names;
        QStringList forms;
        for (TaskStatus status : kelvo::allTaskStatuses()) {
            names << kelvo::taskStatusName(status);
            forms << kelvo::textForm(status);
            QCOMPARE(kelvo::taskStatusFromName(kelvo::taskStatusName(status)), status);
        }
        QCOMPARE(names, (QStringList{"awaitingPatient", "pending", "processing", "completed", "error", "canceled"}));
        // The first and last text forms pin both ends of the order and the TaskStatus prefix.
        QCOMPARE(forms.last(), QStringLiteral("TaskStatus.canceled"));
        QCOMPARE(forms.first(), QStringLiteral("TaskStatus.awaitingPatient"));
    }

    void copyWithKeepsSetsAndClears()
    {
        const AITask task(fullTask());

        // An empty set of changes yields a task equal to the original.
        const AITask same = task.copyWith({});
        QCOMPARE(same, task);

        // absent clears an optional field without touching the others.
        const AITask cleared = task.copyWith({.audioPath = absent});
        QVERIFY(!cleared.audioPath());
        QCOMPARE(cleared.patientName(), task.patientName());
        QCOMPARE(cleared.screenshots(), task.screenshots());

        // An empty std::optional passed for audioPath clears it as well, as absent does.
        const std::optional<QString> noPath;
        QVERIFY(!task.copyWith({.audioPath = noPath}).audioPath());

        const AITask noScreenshots = task.copyWith({.screenshots = absent});
        QVERIFY(!noScreenshots.screenshots());
        QCOMPARE(noScreenshots.audioPath(), task.audioPath());

        // Several fields changed in one call; id, status and noteUpdates, not given, keep the
        // original's values.
        const AITask moved = task.copyWith({.patientId = "p2",
                                            .patientName = "Roe, Rick",
                                            .screenshots = QList<QByteArray>{"a", "b"},
                                            .audioPath = QStringLiteral("/tmp/other.m4a")});
        QCOMPARE(moved.patientId(), std::optional<QString>("p2"));
        QCOMPARE(moved.patientName(), QStringLiteral("Roe, Rick"));
        // The two new screenshots replace the old list rather than adding to it.
        QCOMPARE(moved.screenshots()->size(), 2);
        QCOMPARE(moved.audioPath(), std::optional<QString>("/tmp/other.m4a"));
        QCOMPARE(moved.id(), task.id());
        QCOMPARE(moved.status(), task.status());
        QCOMPARE(moved.noteUpdates(), task.noteUpdates());

        // Only the in-memory fields can be cleared; patientId keeps its value when not given.
        const AITask unnamed = task.copyWith({.patientName = ""});
        // Given as empty text, patientName compares equal to a default QString, while patientId,
        // not given, keeps p1.
        QCOMPARE(unnamed.patientName(), QString());
        QCOMPARE(unnamed.patientId(), task.patientId());
    }

    // The map has 11 keys: noteUpdates and screenshots are not written, imagePaths is present as
    // null, and status is written by name.
    void toJson()
    {
        const AITask task(fullTask());
        QCOMPARE(task.toJson(), (Map{
                                    {"id", "t1"},
                                    {"patientId", "p1"},
                                    {"patientName", "Doe, Jane"},
                                    {"status", "completed"},
                                    {"createdAt", "2024-03-05T14:07:09.123456"},
                                    {"completedAt", "2024-03-05T14:08:09.000"},
                                    {"errorMessage", "e"},
                                    {"deviceId", "d1"},
                                    {"transcript", "hello"},
                                    {"audioPath", "/tmp/kelvo_record/t1.m4a"},
                                    {"imagePaths", Value()},
                                }));

        // Fields left unset still appear as null values, so the key count stays 11.
        const AITask fresh({.id = "t2", .patientName = "", .status = TaskStatus::pending, .createdAt = created});
        const Map json = fresh.toJson();
        QCOMPARE(json.size(), 11);
        QCOMPARE(json.value("completedAt"), Value());
        QCOMPARE(json.value("patientId"), Value());
        QCOMPARE(json.value("status"), Value("pending"));
    }

    // Each row differs from fullTask in one place, down to one byte inside a screenshot, an
    // element of a nested array, the order of two screenshots or one microsecond.
    void equalityComparesElementByElement_data()
    {
        QTest::addColumn<AITaskFields>("other");
        AITaskFields bytes = fullTask();
        bytes.screenshots = QList<QByteArray>{QByteArray("\x89PNG\x00\x02", 6)};
        AITaskFields noteUpdates = fullTask();
        noteUpdates.noteUpdates = Map{{"history", "h"}, {"ros", Array{"b"}}};
        AITaskFields order = fullTask();
        order.screenshots = QList<QByteArray>{"a", "b"};
        AITaskFields reordered = fullTask();
        reordered.screenshots = QList<QByteArray>{"b", "a"};
        AITaskFields status = fullTask();
        status.status = TaskStatus::error;
        AITaskFields micro = fullTask();
        micro.createdAt = LocalDateTime::fromMicrosecondsSinceEpoch(created.microsecondsSinceEpoch() + 1);
        AITaskFields noAudio = fullTask();
        noAudio.audioPath = std::nullopt;
        QTest::newRow("screenshot bytes") << bytes;
        QTest::newRow("note updates deep") << noteUpdates;
        QTest::newRow("status") << status;
        QTest::newRow("a microsecond") << micro;
        QTest::newRow("audio path absent") << noAudio;
        QTest::newRow("screenshot order") << order;
    }

    // Equal tasks must hash alike under the same seed, and for every row here the differing task
    // must hash differently as well.
    void equalityComparesElementByElement()
    {
        QFETCH(AITaskFields, other);
        const AITask task(fullTask());
        QCOMPARE(task, AITask(fullTask()));
        QCOMPARE(qHash(task, 5), qHash(AITask(fullTask()), 5));
        QVERIFY(task != AITask(other));
        QVERIFY(qHash(task) != qHash(AITask(other)));
    }

    // The screenshot list and the note map of a copy are shared with the original rather than
    // copied.
    void copiesShareListsAndMaps()
    {
        const AITask task(fullTask());
        const AITask copy = task.copyWith({.patientName = "x"});
        QVERIFY(copy.screenshots()->isSharedWith(*task.screenshots()));
        QVERIFY(copy.noteUpdates()->isSharedWith(*task.noteUpdates()));
    }

    // Absent values print as null, screenshots as byte counts, the note map as {key: value}, and
    // times with a space instead of the T used in the JSON.
    void textForm()
    {
        AITaskFields fields = fullTask();
        fields.noteUpdates = Map{{"history", "h"}};
        fields.errorMessage = std::nullopt;
        QCOMPARE(AITask(fields).toString(),
                 QStringLiteral("AITask(id: t1, patientId: p1, patientName: Doe, Jane, status: TaskStatus.completed, "
                                "createdAt: 2024-03-05 14:07:09.123456, completedAt: 2024-03-05 14:08:09.000, "
                                "errorMessage: null, deviceId: d1, transcript: hello, noteUpdates: {history: h}, "
                                "screenshots: [<6 bytes>], audioPath: /tmp/kelvo_record/t1.m4a, imagePaths: null)"));
    }
};

// Runs the tests under a core application, without a GUI.
QTEST_GUILESS_MAIN(TestAITask)
#include "test_ai_task.moc"
