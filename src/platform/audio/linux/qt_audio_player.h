#pragma once

#include "platform/audio/audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>

#include <memory>

class QBuffer;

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

Q_SIGNALS:
    // Internal: the media player's status, state or error changed.
    void playerChanged();

private:
    void clearSource();
    QCoro::Task<> waitUntilLoaded();
    void throwOnError() const;
    void updateState();

    QMediaPlayer m_player;
    QAudioOutput m_output;
    std::unique_ptr<QBuffer> m_buffer;
    PlayerState m_state = PlayerState::Stopped;
};

} // namespace kelvo
