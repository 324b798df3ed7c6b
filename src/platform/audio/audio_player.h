#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace kelvo {

enum class PlayerState {
    Stopped,
    Playing,
    Paused,
    Completed, // played to the end
};

// Plays a recording from a file or from memory. The streams are signals: `stateChanged`,
// `positionChanged` and `durationChanged` (milliseconds). Failures are thrown as AudioError,
// and a failure during playback is also reported by `failed`.
class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Loads a local file; completes when it can be played. A missing, empty or undecodable
    // file throws.
    virtual QCoro::Task<> setSourceFile(QString path) = 0;
    // Loads sound held in memory; `type` is its file type ("wav", "m4a") or MIME type.
    virtual QCoro::Task<> setSourceBytes(QByteArray bytes, QString type) = 0;

    // Starts or continues playing; completes once playback runs.
    virtual QCoro::Task<> resume() = 0;
    virtual QCoro::Task<> pause() = 0;
    // Stops playing and goes back to the start.
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> seek(std::chrono::milliseconds position) = 0;
    // Stops and lets go of the source.
    virtual QCoro::Task<> dispose() = 0;

    virtual PlayerState state() const = 0;
    virtual std::chrono::milliseconds position() const = 0;
    virtual std::chrono::milliseconds duration() const = 0;

Q_SIGNALS:
    void stateChanged(kelvo::PlayerState state);
    void positionChanged(qint64 milliseconds);
    void durationChanged(qint64 milliseconds);
    void failed(const QString &message);
};

// The platform's player (defined beside its implementation).
std::unique_ptr<AudioPlayer> createAudioPlayer();

} // namespace kelvo

Q_DECLARE_METATYPE(kelvo::PlayerState)
