// The AI task state: one published task per id with this machine's recordings joined on, the
// in-memory data's expiry, the recent-task list and the device id.
#include "ai_pipeline/fake_ai_pipeline_ports.h"
#include "coro_wait.h"

#include "core/providers/ai_tasks.h"
#include "core/providers/auth_providers.h"
#include "core/providers/device_id_provider.h"
#include "core/providers/preference_keys.h"
#include "core/providers/shared_preferences_provider.h"
#include "platform/async/manual_clock.h"
#include "platform/system/qsettings_preference_store.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

struct State : test::FakePipelineScope
{
    State() { open(); }

    // Builds a task whose creation time is secondsAgo before the clock's current time; completedAt
    // stays empty unless completedSecondsAgo is given, so task("d", "p", completed, 100, 59) is
    // created 100 s ago and completed 59 s ago.
    AITask task(const QString &id, const QString &patientId, TaskStatus status, qint64 secondsAgo = 0,
                std::optional<qint64> completedSecondsAgo = std::nullopt) const
    {
        std::optional<LocalDateTime> completedAt;
        if (completedSecondsAgo)
            completedAt = LocalDateTime::fromQDateTime(clock.now().addSecs(-*completedSecondsAgo));
        return AITask(AITaskFields{.id = id,
                                   .patientId = patientId,
                                   .status = status,
                                   .createdAt = LocalDateTime::fromQDateTime(clock.now().addSecs(-secondsAgo)),
                                   .completedAt = completedAt});
    }

    // Replaces what the fake ports list and delivers it. processEvents then runs any queued work
    // before the caller reads a provider, so reads right after list() see this delivery.
    void list(const QList<AITask> &tasks)
    {
        ports->tasks = tasks;
        ports->deliver();
        QCoreApplication::processEvents();
    }

    // Renders each published task as "id@patient status", with an empty patient part when the task
    // has none, in the provider's order so comparisons check order as well as content.
    QStringList published()
    {
        QStringList out;
        for (const AITask &task : scope->read(aiTasksProvider))
            out << task.id() + QLatin1Char('@') + task.patientId().value_or(QString()) + QLatin1Char(' ')
                       + taskStatusName(task.status());
        return out;
    }

    // Only the ids, in the order recentTasksProvider gives them.
    QStringList recent()
    {
        QStringList out;
        for (const AITask &task : scope->read(recentTasksProvider))
            out << task.id();
        return out;
    }
};

} // namespace

class TestAiTaskState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onePublishedTaskPerId()
    {
        State s;
        // Reading the provider first brings it into the scope, so the list delivered next reaches
        // it.
        s.scope->read(aiTasksProvider);
        // Six entries over three ids. The expected result keeps the pending t1 over the
        // awaitingPatient one, the first-listed t2 when both are 10 s old, and for t3 the task
        // created 5 s ago over the one created 20 s ago.
        s.list({s.task("t1", "placeholder", TaskStatus::awaitingPatient), s.task("t2", "p2", TaskStatus::pending, 10),
                s.task("t1", "p1", TaskStatus::pending), s.task("t2", "p9", TaskStatus::pending, 10),
                s.task("t3", "p3", TaskStatus::error, 20), s.task("t3", "p3b", TaskStatus::error, 5)});
        QCOMPARE(s.published(), (QStringList{"t1@p1 pending", "t2@p2 pending", "t3@p3b error"}));
    }

    void localRecordingsRideOnListedTasksAndExpireUnlisted()
    {
        State s;
        s.scope->read(aiTasksProvider);
        AiTasks &tasks = s.scope->notifier(aiTasksProvider);
        // The queued task carries this machine's recording (a screenshot and an audio path). These
        // are the fields that later lists, which carry no recording, must have joined back on.
        const AITask queued = s.task("t1", "p1", TaskStatus::pending)
                                  .copyWith({.screenshots = QList<QByteArray>{"png"}, .audioPath = QStringLiteral("/tmp/a.m4a")});
        test::waitFor(tasks.addTask(queued));
        QCOMPARE(s.scope->read(aiTasksProvider).first().audioPath(), std::optional<QString>("/tmp/a.m4a"));

        // Unlisted: kept at exactly 600 s, dropped after; a listed task keeps it at any age.
        s.list({});
        // The first empty list starts the unlisted time. After exactly 600 s a second empty list
        // still keeps the recording.
        s.clock.advance(600s);
        s.list({});
        s.clock.advance(1s);
        // At 601 s the task is listed again, so the recording stays on it despite its age.
        s.list({s.task("t1", "p1", TaskStatus::pending)});
        QVERIFY(s.scope->read(aiTasksProvider).first().audioPath());
        // Now unlisted at 601 s, past the limit, so the recording is dropped. The task listed next
        // has no audio path.
        s.list({});
        s.list({s.task("t1", "p1", TaskStatus::pending)});
        QVERIFY(!s.scope->read(aiTasksProvider).first().audioPath());
    }

    void recentTasks()
    {
        State s;
        s.scope->read(recentTasksProvider);
        // Expected: "new" (pending) and "done59" (completed 59 s ago) are recent. "done61" is out.
        // So is "doneNever", which is completed but has no completion time, and the canceled
        // "gone".
        s.list({s.task("new", "p1", TaskStatus::pending), s.task("done59", "p2", TaskStatus::completed, 100, 59),
                s.task("done61", "p3", TaskStatus::completed, 100, 61), s.task("doneNever", "p4", TaskStatus::completed),
                s.task("gone", "p5", TaskStatus::canceled)});
        QCOMPARE(s.recent(), (QStringList{"new", "done59"}));
        // No new list is delivered. Reading after the clock moves puts done59 at 64 s, which drops
        // it.
        s.clock.advance(5s);
        QCOMPARE(s.recent(), QStringList{"new"});
        // A task that turns canceled leaves the recent list even though it was there before.
        s.list({s.task("new", "p1", TaskStatus::canceled)});
        QVERIFY(s.recent().isEmpty());
    }

    void deviceIdIsMadeOnceAndKept()
    {
        // A temporary directory gives each test its own preference file, so ids from other runs
        // cannot leak in.
        QTemporaryDir dir;
        QString first;
        {
            // The first store goes out of scope before the same file is opened again, so the later
            // read checks what a fresh store finds in the file.
            QSettingsPreferenceStore store(dir.filePath("prefs.ini"));
            first = readDeviceId(store);
            QCOMPARE(readDeviceId(store), first);
        }
        QSettingsPreferenceStore again(dir.filePath("prefs.ini"));
        QCOMPARE(readDeviceId(again), first);
        // The id must be a lowercase version-4 UUID without braces: 36 characters, the version
        // digit 4, and a variant digit of 8, 9, a or b.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$").match(first).hasMatch());
        QTemporaryDir other;
        QSettingsPreferenceStore elsewhere(other.filePath("prefs.ini"));
        // A store on a different file gets a fresh id, so ids are made per preference file and not
        // derived from anything fixed.
        QVERIFY(readDeviceId(elsewhere) != first);
    }

    // A stored text that is no id (damaged, oversized, empty) is replaced, and the replacement
    // is what later reads and later runs see.
    void deviceIdThatIsNoIdIsReplaced_data()
    {
        QTest::addColumn<QString>("stored");
        // One row per kind of bad stored value. The braced UUID is well formed but 38 characters
        // long, so the form check rejects it as well.
        QTest::newRow("oversized") << QString(100000, QLatin1Char('a'));
        QTest::newRow("empty") << QString();
        QTest::newRow("path") << QStringLiteral("../../users/x");
        QTest::newRow("braced uuid") << QStringLiteral("{6f1c2a7e-3b5d-4c8e-9f10-2a3b4c5d6e7f}");
    }
    void deviceIdThatIsNoIdIsReplaced()
    {
        QFETCH(QString, stored);
        QTemporaryDir dir;
        QString replacement;
        {
            QSettingsPreferenceStore store(dir.filePath("prefs.ini"));
            // Plants the bad value under the device-id key before the first read.
            store.setText(QString::fromLatin1(preferencekeys::deviceId), stored);
            replacement = readDeviceId(store);
            QVERIFY(replacement != stored);
            // The replacement has the 36-character UUID length and is written back under the same
            // key. A reopened store then reads it instead of making another.
            QCOMPARE(replacement.size(), 36);
            QCOMPARE(store.text(QString::fromLatin1(preferencekeys::deviceId)), std::optional<QString>(replacement));
        }
        QSettingsPreferenceStore again(dir.filePath("prefs.ini"));
        QCOMPARE(readDeviceId(again), replacement);
    }
};

// GUI-less main: the tests need only a core application for processEvents and the clock-driven
// providers.
QTEST_GUILESS_MAIN(TestAiTaskState)
#include "test_ai_task_state.moc"
