// The .m4a writer on its own: generated PCM in several capture formats becomes AAC-LC, 44.1 kHz,
// mono in an MP4 file that libavformat reads back; files are private; write failures throw.
#include "platform/audio/audio_error.h"
#include "ffmpeg/aac_file_writer.h"

#include "m4a_probe.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <sys/stat.h>
#include <numbers>

using namespace kelvo;

namespace {

// Sets only the rate, channel count and sample format; the frame size follows from these, so 48
// kHz stereo Int16 gives 4 bytes per frame and 16 kHz mono Float gives 4 as well.
QAudioFormat audioFormat(int rate, int channels, QAudioFormat::SampleFormat sampleFormat)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

// A 440 Hz tone at half of full scale (-6 dBFS), or white noise at the same peak. It fades in
// over 50 ms: an abrupt onset makes the encoder overshoot in its first frame.
QByteArray signal(const QAudioFormat &format, double seconds, bool noise = false)
{
    // The frame count truncates, so 3.0 s at 16000 Hz is 48000 frames. Each frame repeats the same
    // value on every channel, which makes the stereo rows two identical channels.
    const int frames = int(format.sampleRate() * seconds);
    QByteArray bytes(qsizetype(frames) * format.bytesPerFrame(), Qt::Uninitialized);
    char *out = bytes.data();
    for (int i = 0; i < frames; ++i) {
        // The fade reaches 1.0 after 5% of the rate in frames: 2205 frames at 44.1 kHz, 800 at 16
        // kHz.
        const double fade = std::min(1.0, i / (0.05 * format.sampleRate()));
        // bounded(1.0) - 0.5 spans [-0.5, 0.5), the same peak as the 0.5 sine, so tone and noise
        // both sit near -6 dBFS.
        const double value = fade * (noise ? QRandomGenerator::global()->bounded(1.0) - 0.5
                                           : 0.5 * std::sin(2 * std::numbers::pi * 440 * i / format.sampleRate()));
        for (int c = 0; c < format.channelCount(); ++c) {
            // Float samples are stored as they are; Int16 samples are scaled by 32767 and rounded.
            // memcpy writes both in the machine's byte order.
            if (format.sampleFormat() == QAudioFormat::Float) {
                const float sample = float(value);
                std::memcpy(out, &sample, sizeof sample);
                out += sizeof sample;
            } else {
                // 0.5 * 32767 is 16383.5, which lround turns into 16384.
                const auto sample = qint16(std::lround(value * 32767));
                std::memcpy(out, &sample, sizeof sample);
                out += sizeof sample;
            }
        }
    }
    return bytes;
}

// Returns the permission bits, including the set-id and sticky bits, or -1 when stat fails, so a
// missing file never compares equal to 0600.
int fileMode(const QString &path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Feeds the PCM in 20 ms pieces of uneven size, as a capture device would.
void writeInPieces(AacFileWriter &writer, const QByteArray &pcm, const QAudioFormat &format)
{
    // bytesForDuration takes microseconds. At 44.1 kHz mono Int16 this gives 882 frames, or 1764
    // bytes, plus 3 is 1767. Because that is odd, every other piece starts in the middle of a
    // sample, and the writer must carry the partial sample over to the next call. The last piece
    // is only what remains.
    const qsizetype piece = format.bytesForDuration(20'000) + 3;
    for (qsizetype at = 0; at < pcm.size(); at += piece)
        writer.write(QByteArrayView(pcm).sliced(at, std::min(piece, pcm.size() - at)));
}

} // namespace

class TestAacFileWriter : public QObject
{
    Q_OBJECT

private slots:
    // The expected peak of the decoded file is -6 dBFS for a mono tone at 0.5, since 20·log10(0.5)
    // is about -6.02. For stereo, two equal channels mixed at -3 dB each give 0.5 · 0.708 · 2 ≈
    // 0.71, which is about -3 dBFS.
    void encodesTaskRecordingFormat_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QAudioFormat::SampleFormat>("sampleFormat");
        QTest::addColumn<double>("peakDbfs");
        QTest::newRow("int16 44.1 kHz mono") << 44100 << 1 << QAudioFormat::Int16 << -6.0;
        // Both channels of a stereo device are mixed down at -3 dB each.
        QTest::newRow("int16 48 kHz stereo") << 48000 << 2 << QAudioFormat::Int16 << -3.0;
        QTest::newRow("float 16 kHz mono") << 16000 << 1 << QAudioFormat::Float << -6.0;
    }

    // Every input format must come out as AAC-LC at 44.1 kHz mono. The duration must be within 0.1
    // s of the 3 s written, the peak within 1 dB of the row's value, and the file must have mode
    // 0600.
    void encodesTaskRecordingFormat()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QAudioFormat::SampleFormat, sampleFormat);
        QFETCH(double, peakDbfs);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("recording_1.m4a"));
        const QAudioFormat input = audioFormat(rate, channels, sampleFormat);

        // A default RecordConfig is expected to produce the AAC-LC, 44.1 kHz, mono output that the
        // checks below demand.
        AacFileWriter writer(path, RecordConfig{}, input);
        writeInPieces(writer, signal(input, 3.0), input);
        // The file is probed only after finish(), so the checks read the completed file.
        writer.finish();

        const auto info = test::probeAudioFile(path);
        QVERIFY(info.opened);
        QVERIFY2(info.format.contains(QLatin1String("m4a")), qPrintable(info.format));
        QCOMPARE(info.codec, QStringLiteral("aac"));
        QCOMPARE(info.profile, FF_PROFILE_AAC_LOW);
        QCOMPARE(info.sampleRate, 44100);
        QCOMPARE(info.channels, 1);
        QVERIFY2(std::abs(info.seconds - 3.0) < 0.1, qPrintable(QString::number(info.seconds)));
        QVERIFY2(std::abs(info.peakDbfs - peakDbfs) < 1.0, qPrintable(QString::number(info.peakDbfs)));
        QCOMPARE(fileMode(path), 0600);
    }

    // The bit rate comes from the file size over 5 s of noise: 80,000 bytes gives 128,000 bit/s.
    // The 110k–145k window also takes in the container's overhead.
    void denseSoundComesOutNear128kbits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("noise.m4a"));
        const QAudioFormat input = audioFormat(44100, 1, QAudioFormat::Int16);
        AacFileWriter writer(path, RecordConfig{}, input);
        writeInPieces(writer, signal(input, 5.0, true), input);
        writer.finish();
        const qint64 bitsPerSecond = QFileInfo(path).size() * 8 / 5;
        QVERIFY2(bitsPerSecond > 110'000 && bitsPerSecond < 145'000, qPrintable(QString::number(bitsPerSecond)));
    }

    // The file already exists with mode 0644 and three bytes of unrelated content. The writer's
    // constructor must make it 0600 before any audio arrives. After one whole 0.5 s write, the
    // result must still be readable audio, so the old bytes cannot be left at its start.
    void existingFileBecomesPrivate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("existing.m4a"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

        const QAudioFormat input = audioFormat(44100, 1, QAudioFormat::Int16);
        AacFileWriter writer(path, RecordConfig{}, input);
        QCOMPARE(fileMode(path), 0600);
        writer.write(signal(input, 0.5));
        writer.finish();
        QVERIFY(test::probeAudioFile(path).opened);
    }

    // The parent folder is absent, so the constructor itself must throw AudioError carrying the
    // system's error text. The QFAIL is reached only if construction succeeds. No file may be left
    // at the path afterwards.
    void missingFolderIsAClearError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("absent/recording.m4a"));
        try {
            AacFileWriter writer(path, RecordConfig{}, audioFormat(44100, 1, QAudioFormat::Int16));
            QFAIL("no error");
        } catch (const AudioError &error) {
            QVERIFY2(error.message().contains(QLatin1String("No such file or directory")), qPrintable(error.message()));
        }
        QVERIFY(!QFile::exists(path));
    }

    // The constructor, write or finish may throw; the message is taken from whichever does. If
    // nothing throws, the message stays empty and the check fails.
    void fullDiskIsReportedNotSwallowed()
    {
        // /dev/full accepts the open and fails every write with ENOSPC, like a full disk.
        const QAudioFormat input = audioFormat(44100, 1, QAudioFormat::Int16);
        QString message;
        try {
            AacFileWriter writer(QStringLiteral("/dev/full"), RecordConfig{}, input);
            writeInPieces(writer, signal(input, 5.0, true), input);
            writer.finish();
        } catch (const AudioError &error) {
            message = error.message();
        }
        QVERIFY2(message.contains(QLatin1String("No space left on device")), qPrintable(message));
        // A failed writer must not remove the path it was given.
        QVERIFY(QFile::exists(QStringLiteral("/dev/full"))); // never removed: not a file we made
    }
};

// Runs under a QCoreApplication; these tests need no GUI.
QTEST_GUILESS_MAIN(TestAacFileWriter)
#include "test_aac_file_writer.moc"
