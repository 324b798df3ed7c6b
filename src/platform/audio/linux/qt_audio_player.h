#pragma once

#include "platform/audio/audio_player.h"
#include "platform/async/change_waiters.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace kelvo {

// The player on Linux: QMediaPlayer (GStreamer) with an explicit audio output on the system's
// default output device.
class QtAudioPlayer final : public AudioPlayer
{
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject *parent = nullptr);
    ~QtAudioPlayer() override;

    QCoro::Task<> setSourceFile(QString path) override;
    QCoro::Task<> setSourceBytes(QByteArray bytes, QString type) override;
    QCoro::Task<> resume() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> dispose() override;

    PlayerState state() const override { return m_state; }
    std::chrono::milliseconds position() const override;
    std::chrono::milliseconds duration() const override;

private:
    // A new media player for each source: one that failed keeps reporting its old error.
    void resetPlayer();
    QCoro::Task<> waitUntilLoaded();
    void throwOnError() const;
    void updateState();

    QAudioOutput m_output;
    QMediaPlayer *m_player = nullptr;
    PlayerState m_state = PlayerState::Stopped;
    // Waiting for the media player's status, state or error to change.
    ChangeWaiters m_changes{this};
};

} // namespace kelvo
