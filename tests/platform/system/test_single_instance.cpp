// One Kelvo per user, across processes: a second start asks the first to raise its window and
// leaves; a lock whose process died is taken over; a restarted process waits for its
// predecessor to let go of the lock, and only when the restarter marked it.

#include "platform/system/single_instance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvo;
using namespace std::chrono_literals;

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    // A probe holding the lock (it printed "first").
    bool startHolder(QProcess &probe, int exitAfterMs = 0)
    {
        probe.start(QStringLiteral(KELVO_SINGLE_INSTANCE_PROBE), {m_folder.path(), QString::number(exitAfterMs)});
        return probe.waitForStarted(30000) && probe.waitForReadyRead(30000) && probe.readLine().trimmed() == "first";
    }

private slots:
    void init() { QVERIFY(m_folder.isValid()); }

    void secondStartRaisesTheFirst()
    {
        QProcess holder;
        QVERIFY(startHolder(holder));

        SingleInstance second(m_folder.path());
        QCOMPARE(second.acquire(), SingleInstance::Outcome::RaisedOther);
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("raise"));

        holder.kill();
        holder.waitForFinished(5000);
    }

    void firstAnswersRaiseRequests()
    {
        SingleInstance first(m_folder.path());
        QCOMPARE(first.acquire(), SingleInstance::Outcome::First);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        QProcess probe;
        probe.start(QStringLiteral(KELVO_SINGLE_INSTANCE_PROBE), {m_folder.path()});
        QVERIFY(probe.waitForStarted(30000));
        // The probe's connect and write complete while this loop runs.
        QTRY_COMPARE_WITH_TIMEOUT(raised.size(), 1, 30000);
        // It may have finished while the loop above ran.
        const bool finished = probe.state() == QProcess::NotRunning || probe.waitForFinished(60000);
        const QByteArray output = probe.readAll().trimmed();
        QVERIFY2(finished, output.constData());
        QCOMPARE(output.split('\n').last(), QByteArray("raised"));
        QCOMPARE(probe.exitCode(), 0);
    }

    void lockOfDeadProcessIsTakenOver()
    {
        QProcess holder;
        QVERIFY(startHolder(holder));
        holder.kill();
        QVERIFY(holder.waitForFinished(5000));

        SingleInstance next(m_folder.path());
        QCOMPARE(next.acquire(), SingleInstance::Outcome::First);
        // It listens in place of the dead one.
        QSignalSpy raised(&next, &SingleInstance::raiseRequested);
        QProcess probe;
        probe.start(QStringLiteral(KELVO_SINGLE_INSTANCE_PROBE), {m_folder.path()});
        QTRY_COMPARE_WITH_TIMEOUT(raised.size(), 1, 30000);
        probe.waitForFinished(5000);
    }

    void restartWaitsForItsPredecessor()
    {
        QProcess holder;
        QVERIFY(startHolder(holder, 700));
        qputenv(SingleInstance::restartVariable, "4242");
        const std::chrono::milliseconds wait = SingleInstance::lockWaitForThisProcess();
        QCOMPARE(wait, SingleInstance::restartLockWait);
        // The mark is not handed on to programs this one starts.
        QVERIFY(!qEnvironmentVariableIsSet(SingleInstance::restartVariable));
        QCOMPARE(SingleInstance::lockWaitForThisProcess(), 0ms);

        SingleInstance restarted(m_folder.path());
        QCOMPARE(restarted.acquire(wait), SingleInstance::Outcome::First);
        QVERIFY(holder.waitForFinished(5000));
    }

    void holderThatCannotBeReachedStillStopsASecondStart()
    {
        QProcess holder;
        QVERIFY(startHolder(holder));
        QVERIFY(QFile::remove(SingleInstance(m_folder.path()).socketPath()));
        SingleInstance second(m_folder.path());
        QCOMPARE(second.acquire(), SingleInstance::Outcome::OtherRunning);
        holder.kill();
        holder.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
