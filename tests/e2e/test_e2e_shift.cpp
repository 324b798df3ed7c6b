// The physician's whole shift, unattended, on real parts: a display of its own with openbox, a
// sound server whose null sink is the room, the Firestore emulator with the local cloud over it
// (the seeded physician and patients), headless Chromium as the system browser, the stand-in
// record system, and the real program (`e2e_shift_app`: the host's start-up with the driver of
// shift_road.h inside). Closing the program's window from outside ends the shift: the program
// signs out, deletes its recording folder and exits with 0. Pictures of each step go to
// build/screenshots/e2e-*.png; the measured part of the shift goes to build/bench/e2e_shift_s.txt.

#include "firestore_emulator.h"
#include "local_cloud_process.h"
#include "sound_room.h"
#include "stop_process.h"
#include "x11_display.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Starts a program that dies with the test.
void startChild(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
}

// A sound server of the test's own in its private runtime folder: a null sink as the room and
// the microphone remapped from its monitor, both the defaults.
class RoomSoundServer
{
public:
    ~RoomSoundServer()
    {
        for (QProcess *process : {&m_reader, &m_server})
            stopProcess(*process);
    }

    bool start(QString *error)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
            *error = QStringLiteral("pulseaudio is not installed");
            return false;
        }
        startChild(m_server, QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=false"), QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix"), QStringLiteral("-L"),
                    QStringLiteral("module-null-sink sink_name=nullsink rate=44100 channels=1"), QStringLiteral("-L"),
                    QStringLiteral("module-remap-source master=nullsink.monitor source_name=nullmic")});
        if (!QTest::qWaitFor([] { return soundServerRunning(); }, 20000)) {
            *error = QStringLiteral("the sound server did not start");
            return false;
        }
        if (!runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("nullsink")})
            || !runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("nullmic")})) {
            *error = QStringLiteral("the room's sink and microphone could not be made the defaults");
            return false;
        }
        // Without a low-latency reader the null sink renders in blocks of up to 2 s, so a new
        // capture stream's first bytes come that late: one reader asks for 10 ms on it, which
        // takes effect once the sink's current block ends.
        startChild(m_reader, QStringLiteral("parec"),
                   {QStringLiteral("-d"), QStringLiteral("nullmic"), QStringLiteral("--latency-msec=10"), QStringLiteral("/dev/null")});
        QTest::qWait(2500);
        return true;
    }

private:
    QProcess m_server;
    QProcess m_reader;
};

} // namespace

class TestE2eShift : public QObject
{
    Q_OBJECT

private slots:
    void theWholeShift()
    {
        if (!QFileInfo::exists(FirestoreEmulator::jarPath()))
            QSKIP("the Cloud Firestore emulator is not installed");
        QTemporaryDir work;
        QVERIFY(work.isValid());

        RoomSoundServer sound;
        QString error;
        QVERIFY2(sound.start(&error), qPrintable(error));

        FirestoreEmulator emulator;
        QVERIFY2(emulator.start(), qPrintable(emulator.errorString()));
        const QString firestore = QStringLiteral("127.0.0.1:%1").arg(emulator.port());
        LocalCloudProcess cloud({QStringLiteral("--firestore"), firestore});
        QVERIFY2(cloud.start(&error), qPrintable(error));
        QString output;
        QVERIFY2(LocalCloudProcess::runCommand({QStringLiteral("seed"), QStringLiteral("--config"), QStringLiteral("local"),
                                                QStringLiteral("--firestore"), firestore},
                                               &output)
                     == 0,
                 qPrintable(output));

        // The app's settings: the local ones, every service on this test's ports.
        QFile local(qEnvironmentVariable("KELVO_SOURCE_DIR") + QStringLiteral("/config/local.json"));
        QVERIFY(local.open(QIODevice::ReadOnly));
        QByteArray settings = local.readAll();
        settings.replace("127.0.0.1:9099", QStringLiteral("127.0.0.1:%1").arg(cloud.port()).toUtf8());
        settings.replace("127.0.0.1:8080", firestore.toUtf8());
        const QString settingsPath = work.filePath(QStringLiteral("e2e.json"));
        QFile written(settingsPath);
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write(settings) == settings.size());
        written.close();

        // The system browser: headless Chromium with a profile of its own, which loads the page,
        // follows its redirects and keeps a picture of where it ended.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty(), "chromium is not installed");
        const QString bin = work.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString screenshots = qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/screenshots");
        QDir().mkpath(screenshots);
        QFile browser(bin + QStringLiteral("/kelvo-e2e-browser"));
        QVERIFY(browser.open(QIODevice::WriteOnly));
        browser.write(QStringLiteral("#!/bin/sh\n"
                                     "profile=$(mktemp -d)\n"
                                     "timeout 60 chromium --headless=new --no-sandbox --disable-gpu --no-first-run "
                                     "--disable-dev-shm-usage --user-data-dir=\"$profile\" --window-size=900,600 "
                                     "--screenshot=%1/e2e-01-browser.png \"$@\" >/dev/null 2>&1\n"
                                     "rm -rf \"$profile\"\n")
                          .arg(screenshots)
                          .toUtf8());
        browser.close();
        QVERIFY(browser.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELVO_CONFIG"), settingsPath);
        environment.insert(QStringLiteral("BROWSER"), QStringLiteral("kelvo-e2e-browser"));
        environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("KELVO_E2E_FIRESTORE"), firestore);
        environment.insert(QStringLiteral("KELVO_E2E_PROJECT"), QStringLiteral("kelvo-local"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.setReadChannel(QProcess::StandardOutput);
        app.start(QStringLiteral(KELVO_E2E_SHIFT_APP), {});
        QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));

        // The road, until the program asks to be closed or ends.
        QStringList lines;
        QByteArray pending;
        const auto read = [&] {
            pending += app.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
                std::printf("  | %s\n", qPrintable(line));
                lines << line;
            }
            std::fflush(stdout);
        };
        const auto closeLine = [&] { return lines.filter(QRegularExpression(QStringLiteral("^e2e: close "))).value(0); };
        QDeadlineTimer deadline(std::chrono::seconds(330));
        while (closeLine().isEmpty() && app.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            app.waitForReadyRead(200);
            read();
        }
        read();
        QVERIFY2(lines.filter(QStringLiteral("e2e: FAILED")).isEmpty(), qPrintable(lines.filter(QStringLiteral("e2e: FAILED")).join(QLatin1Char('\n'))));
        QVERIFY2(!closeLine().isEmpty(), app.state() == QProcess::NotRunning
                                             ? qPrintable(QStringLiteral("the program ended before the end of the road (%1, status %2)")
                                                              .arg(app.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed") : QStringLiteral("exited"))
                                                              .arg(app.exitCode()))
                                             : "the road did not end in time");

        // 10: closing the window signs out, deletes the recording folder and ends with 0.
        const QStringList close = closeLine().split(QLatin1Char(' '));
        const QString windowId = close.value(2);
        const QString folder = close.mid(3).join(QLatin1Char(' '));
        QVERIFY2(runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), windowId}), "wmctrl could not close the window");
        QVERIFY2(app.waitForFinished(30000), "the program did not end after its window was closed");
        read();
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY(lines.contains(QStringLiteral("Firebase user signed out before exit")));
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));

        // The measured part of the shift, for the benchmark's report.
        const QString shift = lines.filter(QRegularExpression(QStringLiteral("^e2e: e2e_shift_s "))).value(0).section(QLatin1Char(' '), 2);
        QVERIFY(!shift.isEmpty());
        std::printf("e2e_shift_s %s\n", qPrintable(shift));
        const QString benchFolder = qEnvironmentVariable("KELVO_BINARY_DIR") + QStringLiteral("/bench");
        QDir().mkpath(benchFolder);
        QFile figure(benchFolder + QStringLiteral("/e2e_shift_s.txt"));
        QVERIFY(figure.open(QIODevice::WriteOnly | QIODevice::Truncate));
        figure.write(shift.toUtf8() + '\n');
    }
};

KELVO_X11_TEST_MAIN(TestE2eShift)
#include "test_e2e_shift.moc"
