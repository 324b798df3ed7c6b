// Application restart: the bound on automatic restarts, and its count carried to the new process.
#include "platform/async/manual_clock.h"
#include "platform/log/console_log.h"
#include "platform/system/linux/process_restarter.h"
#include "platform/system/single_instance.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// Plays the system: records each launch and each exit.
struct System
{
    // Each Launch handed to the launch callback, in order; tests read the last one to see what the
    // next process would get.
    QList<ProcessRestarter::Launch> launches;
    QList<int> exits;
    // The launch callback's return value; false makes every launch report failure, so the
    // restarter must keep this process running.
    bool launchWorks = true;

    // The history argument is the comma-separated list of millisecond times that the new process
    // would read from the history variable. An empty string means no earlier automatic restarts.
    ProcessRestarter restarter(const QString &history)
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/physician"));
        // The launch the restarter repeats: this process's program, arguments, working folder and
        // environment.
        ProcessRestarter::Launch self{QStringLiteral("/opt/kelvo/kelvo"), {QStringLiteral("--config"), QStringLiteral("local")},
                                      QStringLiteral("/home/physician"), environment};
        // Both callbacks capture this, so the System must outlive the returned restarter. Every
        // test declares it first for that reason.
        return ProcessRestarter(
            history, self,
            [this](const ProcessRestarter::Launch &launch) {
                launches << launch;
                return launchWorks;
            },
            [this](int status) { exits << status; });
    }

    // The history the last launch hands to the new process.
    QString handedOver() const
    {
        // Needs at least one launch, so it is called only after a restart that went through.
        return launches.last().environment.value(QString::fromLatin1(ProcessRestarter::historyVariable));
    }
};

// Milliseconds since the epoch at the clock's now plus offset. A negative offset gives a time in
// the past.
qint64 msAt(const ManualClock &clock, std::chrono::seconds offset)
{
    return clock.now().addSecs(offset.count()).toMSecsSinceEpoch();
}

} // namespace

class TestAppRestarter : public QObject
{
    Q_OBJECT
private slots:
    void relaunchesTheSameProgram()
    {
        ManualClock clock;
        // The restarter reads the installed ManualClock's time; checks that compare carried times
        // with clock.now() depend on it.
        ScopedClock installed(clock);
        System system;
        ProcessRestarter restarter = system.restarter(QString());
        QVERIFY(restarter.restart());
        QCOMPARE(system.launches.size(), 1);
        QCOMPARE(system.launches[0].program, QStringLiteral("/opt/kelvo/kelvo"));
        QCOMPARE(system.launches[0].arguments, (QStringList{"--config", "local"}));
        QCOMPARE(system.launches[0].workingDirectory, QStringLiteral("/home/physician"));
        QCOMPARE(system.launches[0].environment.value(QStringLiteral("HOME")), QStringLiteral("/home/physician"));
        // Marked, so that it waits for this process's single-instance lock.
        QCOMPARE(system.launches[0].environment.value(QString::fromLatin1(SingleInstance::restartVariable)),
                 QString::number(QCoreApplication::applicationPid()));
        // Status 0: the old process ends without reporting an error once the new one is launched.
        QCOMPARE(system.exits, QList<int>{0});
    }

    // How many automatic restarts a process may still make, given the history it was started with.
    void boundsAutomaticRestarts_data()
    {
        // Positive ages lie in the past; negative ones lie ahead of the clock, as after the system
        // clock was set back.
        QTest::addColumn<QList<int>>("agesSeconds"); // of earlier automatic restarts
        QTest::addColumn<bool>("restarts");
        QTest::addColumn<int>("handedOver");
        QTest::newRow("first") << QList<int>{} << true << 1;
        QTest::newRow("second") << QList<int>{5} << true << 2;
        QTest::newRow("third") << QList<int>{20, 5} << true << 3;
        // Three restarts within 60 s use up the bound, so nothing is launched and nothing is
        // carried.
        QTest::newRow("fourth within 60 s") << QList<int>{50, 20, 5} << false << 0;
        // An age of exactly 60 s falls outside the window, leaving 20 and 5 plus the new restart:
        // 3 carried.
        QTest::newRow("oldest just outside the window") << QList<int>{60, 20, 5} << true << 3;
        QTest::newRow("all long ago") << QList<int>{3600, 3000, 120} << true << 1;
        QTest::newRow("clock set back: a time 30 s ahead counts") << QList<int>{-30, 20, 5} << false << 0;
        // 30 s ahead is counted, but 3600 s ahead is dropped, leaving 20, 5 and now: 3 carried.
        QTest::newRow("a time far ahead is dropped") << QList<int>{-3600, 20, 5} << true << 3;
    }

    void boundsAutomaticRestarts()
    {
        QFETCH(QList<int>, agesSeconds);
        QFETCH(bool, restarts);
        QFETCH(int, handedOver);
        ManualClock clock;
        ScopedClock installed(clock);
        QStringList history;
        // History is written oldest first, as the restarter appends the newest time at the end.
        for (int age : agesSeconds)
            history << QString::number(msAt(clock, std::chrono::seconds(-age)));
        System system;
        ProcessRestarter restarter = system.restarter(history.join(QLatin1Char(',')));
        ConsoleLogCapture console;

        QCOMPARE(restarter.restartAfterError(), restarts);
        if (!restarts) {
            QVERIFY(system.launches.isEmpty());
            QVERIFY(system.exits.isEmpty());
            QCOMPARE(console.lines(),
                     QStringList{"Not restarting the application: it restarted automatically 3 times within 60 s"});
            return;
        }
        QCOMPARE(system.exits, QList<int>{0});
        // The carried list holds the recent times that still count, plus this restart's time.
        const QStringList carried = system.handedOver().split(QLatin1Char(','));
        QCOMPARE(carried.size(), handedOver);
        QCOMPARE(carried.last(), QString::number(clock.now().toMSecsSinceEpoch()));
    }

    // The count goes on in the new process: three restarts in a row, then the fourth is refused;
    // a minute later restarts run again.
    void countSurvivesTheRelaunch()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        // The first process starts with no history, as a fresh start would.
        QString environment;
        for (int start = 0; start < 3; ++start) {
            System system;
            ProcessRestarter restarter = system.restarter(environment);
            QVERIFY2(restarter.restartAfterError(), qPrintable(QString::number(start)));
            environment = system.handedOver();
            // The three restarts land at 0, 2 and 4 s, so the fourth process, at 6 s, sees three
            // within 60 s.
            clock.advance(2s);
        }
        System fourth;
        ProcessRestarter refused = fourth.restarter(environment);
        QVERIFY(!refused.restartAfterError());

        // The physician's own restart always runs, and carries the count on.
        QVERIFY(refused.restart());
        // A restart that was not automatic adds no time of its own but passes the three on
        // unchanged.
        QCOMPARE(fourth.handedOver().split(QLatin1Char(',')).size(), 3);

        // Now at 67 s, the carried times are 67, 65 and 63 s old, all outside the window.
        clock.setNow(clock.now().addSecs(61));
        System later;
        QVERIFY(later.restarter(fourth.handedOver()).restartAfterError());
        QCOMPARE(later.handedOver().split(QLatin1Char(',')).size(), 1);
    }

    void malformedHistoryIsIgnored()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        System system;
        const QString now = QString::number(clock.now().toMSecsSinceEpoch());
        // Only the middle number parses. Text, an empty entry and a value beyond qint64's range
        // are dropped.
        ProcessRestarter restarter = system.restarter(QStringLiteral("abc,,") + now + QStringLiteral(",9999999999999999999999"));
        QCOMPARE(restarter.recentAutomaticRestarts(), QList<qint64>{clock.now().toMSecsSinceEpoch()});
    }

    // A process that cannot be started leaves this one running.
    void failedLaunchKeepsTheApplication()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        System system;
        system.launchWorks = false;
        ConsoleLogCapture console;
        ProcessRestarter restarter = system.restarter(QString());
        QVERIFY(!restarter.restart());
        QVERIFY(system.exits.isEmpty());
        QCOMPARE(console.lines(), QStringList{"Restarting the application failed: could not start /opt/kelvo/kelvo"});
    }

    // Real processes: a program that asks for a restart at every start runs four times.
    void realRelaunchChain()
    {
        QTemporaryDir folder;
        const QString log = folder.filePath(QStringLiteral("starts.txt"));
        QProcess probe;
        // The restarted processes keep writing where the first one did.
        probe.setProcessChannelMode(QProcess::ForwardedChannels);
        // The test binary folder comes from the environment. The probe takes the log path as its
        // only argument.
        probe.start(qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/tests/platform/system/restart_probe"), {log});
        QVERIFY(probe.waitForFinished(10000));
        // The first probe exits with 0 after the restarter launches its successor. The successors
        // then run on their own.
        QCOMPARE(probe.exitCode(), 0);
        QStringList lines;
        const auto readLines = [&] {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.contains(QStringLiteral("refused"));
        };
        // The successors are not children this test waits on, so the log is polled until the
        // fourth process writes its refusal, for up to 20 s.
        QTRY_VERIFY2_WITH_TIMEOUT(readLines(), qPrintable(lines.join(QLatin1Char('|'))), 20000);
        QVERIFY2(lines.size() == 5, qPrintable(lines.join(QLatin1Char('|'))));
        // The first start has no history variable, so only the prefix and a space remain.
        QCOMPARE(lines[0], QStringLiteral("start "));
        // Each later start carries one more time: 1, 2 and 3 entries. The process with three
        // refuses.
        QCOMPARE(lines[1].split(QLatin1Char(',')).size(), 1);
        QCOMPARE(lines[2].split(QLatin1Char(',')).size(), 2);
        QCOMPARE(lines[3].split(QLatin1Char(',')).size(), 3);
        QCOMPARE(lines[4], QStringLiteral("refused"));
    }
};

QTEST_MAIN(TestAppRestarter)
#include "test_app_restarter.moc"
