// The task details play one of our own recordings on the real sound server: the button plays
// and pauses, the slider follows the position and seeks when moved; a recording that cannot be
// loaded is said so.
#include "desktop/features/tasks/audio_player_widget.h"
#include "desktop/features/tasks/task_detail_dialog.h"
#include "desktop/widgets/plain_label.h"
#include "ffmpeg/aac_file_writer.h"

#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kelvo;

namespace {

// An .m4a as the task recorder writes it: 3 s of a quiet tone.
QString writeRecording(const QDir &dir)
{
    // The file name follows the recorder's pattern and lands in the caller's directory, which
    // stays alive for the whole test run.
    const QString path = dir.filePath(QStringLiteral("recording_1.m4a"));
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // 3 s of mono 16-bit audio at 44100 Hz is 44100 * 3 samples * 2 bytes = 264600 bytes. The
    // buffer can start uninitialised because the loop writes every sample.
    QByteArray pcm(44100 * 3 * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < 44100 * 3; ++i)
        samples[i] = qint16((i / 50) % 2 ? 2000 : -2000);
    AacFileWriter writer(path, RecordConfig{}, format);
    writer.write(pcm);
    // The writer is finished before the path is handed back, so the player is given a file whose
    // writing has ended.
    writer.finish();
    return path;
}

} // namespace

// Both slots share m_dir, so a file written in one test is still there for the other while the run
// lasts.
class TestAudioPlayerWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void playsPausesAndSeeks()
    {
        const QString path = writeRecording(QDir(m_dir.path()));
        AITask task(AITaskFields{.id = QStringLiteral("t1"),
                                 .patientName = QStringLiteral("Doe, Jane"),
                                 .status = TaskStatus::completed,
                                 .audioPath = path});
        TaskDetailDialog dialog(task);
        dialog.show();
        AudioPlayerWidget *player = dialog.audioPlayer();
        QVERIFY(player);
        QCOMPARE(player->audioPath(), path);
        // The duration arrives asynchronously after loading. The test accepts anything above 2500
        // ms for the 3000 ms written and waits up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(player->duration().count() > 2500, 10000);
        // The slider's range is the duration in milliseconds, and playback starts at 0.
        QCOMPARE(player->slider()->maximum(), int(player->duration().count()));
        QCOMPARE(player->slider()->value(), 0);

        player->playButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        // Passing 300 ms proves that position updates reach the slider while playing.
        QTRY_VERIFY_WITH_TIMEOUT(player->slider()->value() > 300, 10000); // the slider moves

        player->playButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 10000);
        const int pausedAt = player->slider()->value();
        QTest::qWait(300);
        // After 300 ms paused, the slider has moved by less than 60 ms. This shows playback
        // stopped while still tolerating one late position update.
        QVERIFY(std::abs(player->slider()->value() - pausedAt) < 60);

        // Dragging the slider seeks there.
        player->slider()->setValue(2000);
        // A programmatic setValue is enough to seek. The media position must come within 150 ms of
        // 2000 before the slider is checked against the same mark.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(player->player()->position().count() - 2000) < 150, 10000);
        QVERIFY(std::abs(player->slider()->value() - 2000) < 150);
        player->playButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        // Passing 2100 shows that playback resumed from the seek point, not from where it was
        // paused.
        QTRY_VERIFY_WITH_TIMEOUT(player->slider()->value() > 2100, 10000);
        QVERIFY(player->problemLabel()->isHidden());
    }

    void unreadableRecording()
    {
        // This file is never created in m_dir, so loading must fail.
        AudioPlayerWidget player(m_dir.filePath(QStringLiteral("gone.m4a")));
        player.show();
        QTRY_VERIFY(player.problemLabel()->isVisible());
        QVERIFY(!player.playButton()->isEnabled());
        // On failure the slider is left with a maximum of 1 and the play button is disabled.
        QCOMPARE(player.slider()->maximum(), 1);
    }
};

QTEST_MAIN(TestAudioPlayerWidget)
#include "test_audio_player_widget.moc"
