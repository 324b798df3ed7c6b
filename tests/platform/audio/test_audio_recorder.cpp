// The recorder on a real sound server: espeak-ng speech played into PulseAudio's null sink is
// the room the remapped default source hears.
#include "platform/audio/audio_error.h"
#include "platform/audio/linux/qt_ffmpeg_audio_recorder.h"

#include "m4a_probe.h"
#include "coro_wait.h"
#include "sound_room.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kelvo;

namespace {

// 16-bit PCM at 16 kHz mono is 32,000 bytes per second; the stream test converts its byte count to
// seconds with that figure. The same config is a bad start when a file path is given.
RecordConfig streamConfig()
{
    RecordConfig config;
    config.encoder = AudioEncoder::Pcm16bits;
    config.sampleRate = 16000;
    config.numChannels = 1;
    return config;
}

// The message of the AudioError a task throws, or an empty text when it succeeds.
template<typename Task>
QString errorOf(Task &&task)
{
    // Forwards tasks of any result type and discards the result. An AudioError with no text is
    // reported as "(empty message)", so it is not mistaken for the empty string that means
    // success.
    try {
        test::waitFor(std::forward<Task>(task));
    } catch (const AudioError &error) {
        return error.message().isEmpty() ? QStringLiteral("(empty message)") : error.message();
    }
    return {};
}

// Reads the bytes as native-order Int16; a trailing odd byte is ignored. A peak of 16384 gives
// 20·log10(0.5) ≈ -6.02 dBFS. All-silent input returns Amplitude::kSilence, since log10(0) has no
// finite value.
double peakOfInt16(const QByteArray &pcm)
{
    int peak = 0;
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak == 0 ? Amplitude::kSilence : 20 * std::log10(peak / 32768.0);
}

// Limits the size of files this process writes for as long as it lives.
class FileSizeLimit
{
public:
    // Lowers only the soft limit and keeps the hard one. SIGXFSZ would otherwise end the whole
    // test process at the first write past the limit; with it ignored, that write fails with
    // EFBIG.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the soft and hard limits saved by the constructor, so later recordings can write
    // freely again.
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_previous); }

private:
    // The limits in force before construction, read by getrlimit.
    rlimit m_previous{};
};

} // namespace

// Needed so RecordConfig can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(kelvo::RecordConfig)

class TestAudioRecorder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_speech;

    // QVERIFY returns only from this helper on failure. The calling test goes on and ends at its
    // own checks.
    void playAndWait(const QString &wav) { QVERIFY(test::playIntoRoomAndWait(wav)); }

private slots:
    void initTestCase()
    {
        if (!test::soundServerRunning())
            QSKIP("no PulseAudio server (scripts/test starts one)");
        m_speech = test::speechWav(QDir(m_dir.path()), QStringLiteral("The patient has chest pain since this morning"));
        QVERIFY(!m_speech.isEmpty());
    }

    // The server's remapped source must appear with id "nullmic" and a non-empty label, and
    // permission must be reported as granted.
    void listsInputDevicesAndPermission()
    {
        QtFfmpegAudioRecorder recorder;
        QVERIFY(test::waitFor(recorder.hasPermission()));
        const QList<InputDevice> devices = test::waitFor(recorder.listInputDevices());
        const auto mic = std::find_if(devices.begin(), devices.end(),
                                      [](const InputDevice &d) { return d.id == QLatin1String("nullmic"); });
        QVERIFY2(mic != devices.end(), "the remapped source is listed by its id");
        QVERIFY(!mic->label.isEmpty());
    }

    // The wall clock runs from before start() to after stop(), and the file's length must match it
    // within 0.5 s. A 300 ms tail follows the speech before stopping.
    void recordsSpeechIntoAnAacFile()
    {
        QtFfmpegAudioRecorder recorder;
        QSignalSpy started(&recorder, &AudioRecorder::captureStarted);
        QList<Amplitude> levels;
        connect(&recorder, &AudioRecorder::amplitudeChanged, this,
                [&levels](const Amplitude &amplitude) { levels.append(amplitude); });
        const QString path = m_dir.filePath(QStringLiteral("recording_1.m4a"));

        QElapsedTimer wall;
        wall.start();
        test::waitFor(recorder.start(RecordConfig{}, path));
        QVERIFY(test::waitFor(recorder.isRecording()));
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 2000);
        playAndWait(m_speech);
        QTest::qWait(300);
        const std::optional<QString> result = test::waitFor(recorder.stop());
        const double seconds = wall.elapsed() / 1000.0;

        QCOMPARE(result, std::optional<QString>(path));
        QVERIFY(!test::waitFor(recorder.isRecording()));
        struct stat info{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0600);

        const auto file = test::probeAudioFile(path);
        QVERIFY(file.opened);
        QCOMPARE(file.codec, QStringLiteral("aac"));
        QCOMPARE(file.profile, FF_PROFILE_AAC_LOW);
        QCOMPARE(file.sampleRate, 44100);
        QCOMPARE(file.channels, 1);
        QVERIFY2(std::abs(file.seconds - seconds) < 0.5, qPrintable(QStringLiteral("%1 s recorded in %2 s").arg(file.seconds).arg(seconds)));
        QVERIFY2(file.loudSeconds > 1.0, qPrintable(QString::number(file.loudSeconds))); // the speech is in it

        // The level stream fired about every 100 ms and rose above -35 dBFS with the speech.
        QVERIFY2(levels.size() >= int(seconds * 10) - 5, qPrintable(QString::number(levels.size())));
        const auto loudest = std::max_element(levels.begin(), levels.end(),
                                              [](const Amplitude &a, const Amplitude &b) { return a.current < b.current; });
        QVERIFY2(loudest->current > -35.0, qPrintable(QString::number(loudest->current)));
        // The last reading's max must be at least the loudest current reading, so max keeps the
        // highest level seen.
        QVERIFY(levels.last().max >= loudest->current);
    }

    // The level is fetched synchronously inside the chunk handler. A stream stop returns no path
    // and emits streamFinished once. An even byte count means whole Int16 samples. At 32,000 bytes
    // per second, 64,000 bytes is 2 s, which must match the wall time within 0.4 s.
    void streamsPcmAt16kHzMono()
    {
        QtFfmpegAudioRecorder recorder;
        QByteArray pcm;
        double loudestReading = Amplitude::kSilence;
        connect(&recorder, &AudioRecorder::pcmChunk, this, [&](const QByteArray &chunk) {
            pcm.append(chunk);
            // The level read while handling a chunk belongs to the sound just delivered.
            loudestReading = std::max(loudestReading, test::waitFor(recorder.getAmplitude()).current);
        });
        QSignalSpy finished(&recorder, &AudioRecorder::streamFinished);

        QElapsedTimer wall;
        wall.start();
        test::waitFor(recorder.startStream(streamConfig()));
        playAndWait(m_speech);
        QCOMPARE(test::waitFor(recorder.stop()), std::optional<QString>());
        const double seconds = wall.elapsed() / 1000.0;

        QCOMPARE(finished.count(), 1);
        QCOMPARE(pcm.size() % 2, 0);
        const double pcmSeconds = pcm.size() / 32000.0;
        QVERIFY2(std::abs(pcmSeconds - seconds) < 0.4, qPrintable(QStringLiteral("%1 s of PCM in %2 s").arg(pcmSeconds).arg(seconds)));
        QVERIFY2(peakOfInt16(pcm) > -35.0, qPrintable(QString::number(peakOfInt16(pcm))));
        QVERIFY(loudestReading > -35.0);
    }

    // Each row gives the text the error must contain. An unknown device is named by its label, not
    // its id. Echo cancellation is reported as not supported. PCM into a file is refused with a
    // message that names AAC-LC.
    void badStartsAreClearErrors_data()
    {
        QTest::addColumn<RecordConfig>("config");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        RecordConfig unknownDevice;
        unknownDevice.device = InputDevice{QStringLiteral("no-such-source"), QStringLiteral("USB headset")};
        QTest::newRow("unknown device") << unknownDevice << "a.m4a" << "The input device \"USB headset\" is not available";
        QTest::newRow("missing folder") << RecordConfig{} << "absent/a.m4a" << "No such file or directory";
        RecordConfig echoCancel;
        echoCancel.echoCancel = true;
        QTest::newRow("signal processing") << echoCancel << "a.m4a" << "not supported";
        QTest::newRow("PCM into a file") << streamConfig() << "a.m4a" << "AAC-LC";
    }

    // A failed start must leave no file, no recording, and a stop that returns no path. The
    // recorder must then still open a stream. While that stream runs, a file start must fail with
    // "already recording".
    void badStartsAreClearErrors()
    {
        QFETCH(RecordConfig, config);
        QFETCH(QString, file);
        QFETCH(QString, message);
        QtFfmpegAudioRecorder recorder;
        const QString path = m_dir.filePath(file);
        const QString error = errorOf(recorder.start(config, path));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!test::waitFor(recorder.isRecording()));
        QCOMPARE(test::waitFor(recorder.stop()), std::optional<QString>());

        // The recorder is still usable.
        test::waitFor(recorder.startStream(streamConfig()));
        QVERIFY(test::waitFor(recorder.isRecording()));
        QVERIFY(errorOf(recorder.start(RecordConfig{}, m_dir.filePath(QStringLiteral("b.m4a")))).contains(QLatin1String("already recording")));
        test::waitFor(recorder.stop());
    }

    void deviceLossKeepsTheRecording_data()
    {
        QTest::addColumn<bool>("unload");
        // PulseAudio moves the stream of a removed source to another one: the recording goes on.
        QTest::newRow("device removed") << true;
        // A device that stops delivering (a hung driver) ends the recording with an error.
        QTest::newRow("device stalls") << false;
    }

    // The source name includes the process id, so concurrent runs load separate sources. pactl
    // prints the module index, and the scope guard unloads it on any exit, including a failed
    // check.
    void deviceLossKeepsTheRecording()
    {
        QFETCH(bool, unload);
        // A source of its own, so that losing it disturbs nothing else on the server.
        const QString name = QStringLiteral("kelvo_vanishing_%1").arg(QCoreApplication::applicationPid());
        QProcess load;
        load.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                             QStringLiteral("master=nullsink.monitor"), QStringLiteral("source_name=") + name});
        QVERIFY(load.waitForFinished() && load.exitCode() == 0);
        const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
        auto unloadModule = qScopeGuard([&] { test::runTool(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module}); });

        QtFfmpegAudioRecorder recorder;
        // The new source may take a moment to show up in the device list, so the list is polled
        // for up to 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(std::ranges::any_of(test::waitFor(recorder.listInputDevices()),
                                                     [&](const InputDevice &d) { return d.id == name; }),
                                 5000);
        RecordConfig config;
        config.device = InputDevice{name, name};
        QSignalSpy failed(&recorder, &AudioRecorder::failed);
        const QString path = m_dir.filePath(QStringLiteral("lost.m4a"));
        test::waitFor(recorder.start(config, path));
        playAndWait(m_speech);

        // Dismissing the guard before the manual unload keeps the module from being unloaded
        // twice. With the source gone, the stream must keep recording, and the second speech lands
        // in the same file.
        if (unload) {
            unloadModule.dismiss();
            QVERIFY(test::runTool(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module}));
            playAndWait(m_speech);
            QCOMPARE(failed.count(), 0);
            QVERIFY(test::waitFor(recorder.isRecording()));
        } else {
            // A suspended source delivers nothing. Within 6 s the recorder must emit failed with
            // the exact message and stop recording. Stop must still return the path, because the
            // audio already captured is kept.
            QVERIFY(test::runTool(QStringLiteral("pactl"), {QStringLiteral("suspend-source"), name, QStringLiteral("1")}));
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 6000);
            QCOMPARE(failed.first().first().toString(),
                     QStringLiteral("Recording stopped: the input device stopped delivering sound"));
            QVERIFY(!test::waitFor(recorder.isRecording()));
        }
        QCOMPARE(test::waitFor(recorder.stop()), std::optional<QString>(path));
        const auto file = test::probeAudioFile(path);
        QVERIFY(file.opened);
        // In the unload case the speech was played into the file twice, so the loud-time threshold
        // rises from 1 s to 3 s.
        QVERIFY2(file.loudSeconds > (unload ? 3.0 : 1.0), qPrintable(QString::number(file.loudSeconds)));
    }

    // Start itself must fail, because the file's header write already hits ENOSPC, and nothing may
    // be left recording.
    void unwritableFileFailsTheStart()
    {
        // /dev/full fails every write like a full disk; the file's header already fails.
        QtFfmpegAudioRecorder recorder;
        const QString error = errorOf(recorder.start(RecordConfig{}, QStringLiteral("/dev/full")));
        QVERIFY2(error.contains(QLatin1String("No space left on device")), qPrintable(error));
        QVERIFY(!test::waitFor(recorder.isRecording()));
    }

    // At the roughly 128 kbit/s (16 kB/s) of dense sound measured in the writer test, a 40 KiB
    // limit is hit after about 2.5 s of the 6 s of noise. The block scope ends the limit before
    // the later recording.
    void writeFailureMidRecordingIsReported()
    {
        // The file size limit makes writes fail after a few seconds of dense sound, as a disk
        // filling up would.
        const QString noise = test::noiseWav(QDir(m_dir.path()), 6.0);
        QVERIFY(!noise.isEmpty());
        QtFfmpegAudioRecorder recorder;
        QSignalSpy failed(&recorder, &AudioRecorder::failed);
        const QString path = m_dir.filePath(QStringLiteral("too_large.m4a"));
        QString error;
        {
            const FileSizeLimit limit(40 * 1024);
            test::waitFor(recorder.start(RecordConfig{}, path));
            QProcess player;
            test::playIntoRoom(player, noise);
            // After the failure, stop() throws the same message that failed carried, and the
            // unfinished file is deleted. The player is killed because the noise may still be
            // playing.
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
            QVERIFY(!test::waitFor(recorder.isRecording()));
            error = errorOf(recorder.stop());
            player.kill();
            player.waitForFinished();
        }
        QVERIFY2(error.contains(QLatin1String("File too large")), qPrintable(error));
        QCOMPARE(failed.first().first().toString(), error);
        QVERIFY2(!QFile::exists(path), "an unplayable, unfinished file is not left behind");

        // Ready for the next recording.
        QCOMPARE(test::waitFor(recorder.stop()), std::optional<QString>());
        test::waitFor(recorder.start(RecordConfig{}, path));
        QCOMPARE(test::waitFor(recorder.stop()), std::optional<QString>(path));
    }

    // The recorder is destroyed while still recording. Its destruction must complete the file, so
    // the speech is there when it is read back.
    void destroyingTheRecorderCompletesTheFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("left_running.m4a"));
        {
            QtFfmpegAudioRecorder recorder;
            test::waitFor(recorder.start(RecordConfig{}, path));
            playAndWait(m_speech);
        }
        QVERIFY(test::probeAudioFile(path).loudSeconds > 1.0);
    }
};

// QTEST_MAIN picks the application type from the Qt modules linked in.
QTEST_MAIN(TestAudioRecorder)
#include "test_audio_recorder.moc"
