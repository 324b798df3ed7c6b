// The player on a real sound server: a speech WAV from a file and from memory, and one of our
// own .m4a recordings, play through PulseAudio while the state, position and duration streams
// move; sources that cannot be played are clear errors.
#include "platform/audio/audio_error.h"
#include "ffmpeg/aac_file_writer.h"
#include "platform/audio/linux/qt_audio_player.h"

#include "sound_room.h"
#include "coro_wait.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

namespace {

// Gives an empty array when the file cannot be opened. setSourceBytes treats that as empty data.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the task to its end and returns the AudioError's message. A success gives an empty string,
// so comparing it with an expected message fails. Other exception types pass through.
QString errorOf(QCoro::Task<> task)
{
    try {
        test::waitFor(std::move(task));
    } catch (const AudioError &error) {
        return error.message();
    }
    return {};
}

// An .m4a as the recorder writes it, with 2 s of a quiet tone.
QString writeRecording(const QDir &dir)
{
    // 2 s at 44.1 kHz mono Int16 is 88,200 samples, or 176,400 bytes. The sign flips every 50
    // samples, making a 441 Hz square wave at ±3000, about -20.8 dBFS.
    const QString path = dir.filePath(QStringLiteral("recording.m4a"));
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QByteArray pcm(44100 * 2 * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < 44100 * 2; ++i)
        samples[i] = qint16((i / 50) % 2 ? 3000 : -3000);
    AacFileWriter writer(path, RecordConfig{}, format);
    // The whole recording goes in one write() call, unlike the pieces used by the writer's own
    // test.
    writer.write(pcm);
    writer.finish();
    return path;
}

} // namespace

class TestAudioPlayer : public QObject
{
    Q_OBJECT

private:
    // Holds the speech WAV and the recordings for the whole test case; they are deleted when the
    // test object is.
    QTemporaryDir m_dir;
    QString m_speech;
    // Set in initTestCase from the WAV's size; used as the expected duration in the playback
    // checks.
    qint64 m_speechMs = 0;

    // Plays to the end, checking that the streams move on the way.
    void playToTheEnd(QtAudioPlayer &player, qint64 expectedMs)
    {
        // Requires a source that is loaded and has a known duration, which must be within 150 ms
        // of expectedMs. The spy and the connection are made before resume so the first Playing
        // emission is caught. Completion is awaited for the clip's length plus 5 s.
        QSignalSpy states(&player, &AudioPlayer::stateChanged);
        QList<qint64> positions;
        connect(&player, &AudioPlayer::positionChanged, this, [&positions](qint64 ms) { positions.append(ms); });
        QVERIFY2(std::abs(player.duration().count() - expectedMs) < 150,
                 qPrintable(QStringLiteral("%1 ms, expected %2").arg(player.duration().count()).arg(expectedMs)));

        test::waitFor(player.resume());
        QCOMPARE(player.state(), PlayerState::Playing);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), PlayerState::Completed, int(expectedMs) + 5000);

        QCOMPARE(states.first().first().value<PlayerState>(), PlayerState::Playing);
        QCOMPARE(states.last().first().value<PlayerState>(), PlayerState::Completed);
        QVERIFY2(positions.size() >= 3, qPrintable(QString::number(positions.size())));
        // The last reported position is left out of the order check and the middle check, so only
        // the positions reported during playback must rise.
        QVERIFY(std::is_sorted(positions.begin(), positions.end() - 1));
        QVERIFY2(positions[positions.size() - 2] > expectedMs / 2, "the position went past the middle");
        // The lambda holds a reference to the local list, and the connection's context is the test
        // object, which lives on. Without this disconnect, a later position update would write
        // into a destroyed list.
        disconnect(&player, &AudioPlayer::positionChanged, this, nullptr);
    }

private slots:
    // Skipping here skips every test in the class when no sound server is running.
    void initTestCase()
    {
        if (!test::soundServerRunning())
            QSKIP("no PulseAudio server (scripts/test starts one)");
        m_speech = test::speechWav(QDir(m_dir.path()), QStringLiteral("Testing the microphone, one two three"));
        QVERIFY(!m_speech.isEmpty());
        // espeak-ng writes 16-bit mono at 22,050 Hz after a 44-byte header.
        m_speechMs = (QFileInfo(m_speech).size() - 44) * 1000 / (22050 * 2);
    }

    void playsAFile()
    {
        QtAudioPlayer player;
        // The spy is attached before the source is set, so a duration reported while loading is
        // still caught.
        QSignalSpy durations(&player, &AudioPlayer::durationChanged);
        test::waitFor(player.setSourceFile(m_speech));
        QTRY_VERIFY(!durations.isEmpty());
        QVERIFY(durations.last().first().toLongLong() > 0);
        playToTheEnd(player, m_speechMs);

        // Playing again after the end starts over.
        test::waitFor(player.resume());
        QCOMPARE(player.state(), PlayerState::Playing);
        QTRY_VERIFY(player.position().count() > 0);
        QVERIFY(player.position().count() < m_speechMs);
    }

    // While paused, the position may drift by less than 50 ms over 300 ms. Playback was let past
    // 300 ms first, so the 100 ms seek must land earlier than the paused spot.
    void playsBytesFromMemoryWithPauseSeekAndStop()
    {
        QtAudioPlayer player;
        test::waitFor(player.setSourceBytes(readFile(m_speech), QStringLiteral("wav")));
        QTRY_VERIFY(player.duration().count() > 0);

        test::waitFor(player.resume());
        QTRY_VERIFY(player.position().count() > 300);
        test::waitFor(player.pause());
        QTRY_COMPARE(player.state(), PlayerState::Paused);
        const auto pausedAt = player.position();
        QTest::qWait(300);
        QVERIFY(std::abs((player.position() - pausedAt).count()) < 50);

        test::waitFor(player.seek(std::chrono::milliseconds(100)));
        QTRY_VERIFY(player.position().count() < pausedAt.count());
        test::waitFor(player.stop());
        QTRY_COMPARE(player.state(), PlayerState::Stopped);

        // A new source replaces the old one.
        test::waitFor(player.setSourceBytes(readFile(m_speech), QStringLiteral("audio/x-wav")));
        playToTheEnd(player, m_speechMs);
    }

    void playsOurRecordings()
    {
        QtAudioPlayer player;
        test::waitFor(player.setSourceFile(writeRecording(QDir(m_dir.path()))));
        QTRY_VERIFY(player.duration().count() > 0);
        // The recording written above is 2000 ms; playToTheEnd allows 150 ms either way.
        playToTheEnd(player, 2000);
    }

    // The player is fed a 0-byte file and a file of 4096 'x' bytes. Messages for missing and empty
    // files are compared in full, path included. Undecodable data is matched only by its prefix. A
    // resume with nothing loaded is also an error.
    void unplayableSourcesAreClearErrors()
    {
        QFile empty(m_dir.filePath(QStringLiteral("empty.m4a")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile garbage(m_dir.filePath(QStringLiteral("garbage.m4a")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();

        QtAudioPlayer player;
        const QString missing = m_dir.filePath(QStringLiteral("missing.m4a"));
        QCOMPARE(errorOf(player.setSourceFile(missing)), QStringLiteral("The audio file does not exist: ") + missing);
        QCOMPARE(errorOf(player.setSourceFile(empty.fileName())),
                 QStringLiteral("The audio file is empty: ") + empty.fileName());
        QVERIFY(errorOf(player.setSourceFile(garbage.fileName())).startsWith(QLatin1String("The audio cannot be played")));
        QCOMPARE(errorOf(player.setSourceBytes({}, QStringLiteral("wav"))), QStringLiteral("The audio data is empty"));
        QVERIFY(errorOf(player.setSourceBytes(QByteArray(4096, 'x'), QStringLiteral("wav")))
                    .startsWith(QLatin1String("The audio cannot be played")));
        QCOMPARE(errorOf(player.resume()), QStringLiteral("No audio is loaded"));

        // The player still plays after the failures.
        test::waitFor(player.setSourceFile(m_speech));
        playToTheEnd(player, m_speechMs);
    }
};

// QTEST_MAIN picks the application type from the Qt modules linked in, unlike the GUI-less main of
// the writer test.
QTEST_MAIN(TestAudioPlayer)
#include "test_audio_player.moc"
