#pragma once

#include "platform/audio/amplitude.h"
#include "platform/audio/input_device.h"
#include "platform/audio/record_config.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace kelvo {

// Captures sound from an input device, either into an encoded file or as a stream of PCM
// chunks. One recording (file or stream) at a time per recorder; each user owns its own.
//
// The streams are signals: `pcmChunk` (with `streamFinished` and `failed`) for a PCM stream, and
// `amplitudeChanged`, which every listener of the recorder shares.
// Every operation runs on the thread that owns the recorder (the UI thread); failures are thrown
// as AudioError.
class AudioRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioRecorder() override = default;

    // Whether the recorder may capture. `request` allows asking the system (which may show a
    // prompt where the platform has one).
    virtual QCoro::Task<bool> hasPermission(bool request = true) = 0;

    // The input devices, in the system's order.
    virtual QCoro::Task<QList<InputDevice>> listInputDevices() = 0;

    // Starts recording into the file at `path` with the config's encoder (AacLc). The file is
    // encoded as sound arrives and made complete by `stop`. Throws AudioError when the device,
    // the file or the encoder cannot be opened; nothing is left recording then.
    virtual QCoro::Task<> start(RecordConfig config, QString path) = 0;

    // Starts capturing PCM (encoder Pcm16bits) and delivers it in chunks through `pcmChunk`.
    virtual QCoro::Task<> startStream(RecordConfig config) = 0;

    // Ends the current recording. For a file recording the result is the path of the complete
    // file; for a stream, or when nothing was recording, none. A recording that already ended on
    // a device loss still yields its file. Throws AudioError when the file could not be written.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;

    virtual QCoro::Task<bool> isRecording() = 0;

    // The latest level reading.
    virtual QCoro::Task<Amplitude> getAmplitude() = 0;

    // How often `amplitudeChanged` fires while recording (100 ms unless changed).
    virtual void setAmplitudeInterval(std::chrono::milliseconds interval) = 0;

    // Stops any recording (keeping its file) and releases the device.
    virtual QCoro::Task<> dispose() = 0;

Q_SIGNALS:
    // A chunk of the current PCM stream.
    void pcmChunk(const QByteArray &chunk);
    // The current PCM stream ended (by `stop` or after a failure).
    void streamFinished();
    // The current recording failed (device lost, capture or write error). A file recording made
    // up to a device loss is kept and returned by `stop`.
    void failed(const QString &message);
    // The first captured buffer of the current recording arrived.
    void captureStarted();
    // A level reading, every amplitude interval while recording.
    void amplitudeChanged(const kelvo::Amplitude &amplitude);
};

// The platform's recorder (on Linux: Qt Multimedia capture with FFmpeg's AAC encoder).
std::unique_ptr<AudioRecorder> createAudioRecorder();

} // namespace kelvo
