#pragma once

#include "platform/async/clock.h"
#include "platform/async/one_shot_event.h"
#include "platform/async/stream.h"
#include "platform/audio/audio_recorder.h"

#include <QByteArray>
#include <QMetaObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

// What the microphone test reads and sets elsewhere. Each may be empty: then the threshold is
// the default and the "hears sound" flag reads false and is not set.
struct MicrophoneTestHooks
{
    std::function<double()> silenceThreshold; // read once per test
    std::function<bool()> isDetecting;        // the "hears sound" flag
    std::function<void(bool)> setDetecting;
};

// The microphone test of the settings: records 16-bit PCM (16 kHz, mono) into memory, keeps
// only the stretches with sound and returns them as a WAV byte string.
//
// Each PCM chunk is gated on the recorder's level when it arrived: a chunk at or above the
// silence threshold (read once per test) is kept, and so is the silence that follows sound for
// up to the silence window (2 s); longer silence is dropped until the level reaches the
// threshold again. Chunks are kept in the order in which they arrived, whatever order their
// level readings complete in. The "hears sound" flag lives outside, behind the hooks.
class AudioRecordService final : public std::enable_shared_from_this<AudioRecordService>
{
public:
    static constexpr std::chrono::milliseconds silenceWindow{2000};
    static constexpr int sampleRate = 16000;
    // The level in decibels at or above which sound is kept, until the physician moves it.
    static constexpr double defaultSilenceThreshold = -30.0;

    AudioRecordService(std::unique_ptr<AudioRecorder> recorder, MicrophoneTestHooks hooks = {});
    ~AudioRecordService();
    AudioRecordService(const AudioRecordService &) = delete;
    AudioRecordService &operator=(const AudioRecordService &) = delete;

    // Starts a test from `device` (none: the system's default input). Without microphone
    // permission it records nothing and the result is false. A recorder that cannot start throws.
    QCoro::Task<bool> start(std::optional<InputDevice> device);

    // Ends the test: the WAV byte string of what was kept, or none when nothing was kept.
    // Everything captured up to the stop is handled first. Never throws.
    QCoro::Task<std::optional<QByteArray>> stop();

    // The input devices the recorder sees, in its order.
    QCoro::Task<QList<InputDevice>> getMicrophones();

    // The recorder's level readings, every `interval` while a test records.
    Stream<Amplitude> onAmplitudeChanged(std::chrono::milliseconds interval);

    // Ends any test and releases the recorder.
    QCoro::Task<> dispose();

    // PCM bytes kept by the current (or last) test.
    qint64 capturedByteCount() const { return m_capturedBytes; }

private:
    struct PendingChunk
    {
        QByteArray bytes;
        double level = 0;
        bool ready = false;
    };

    // The 44-byte header of a WAV file of 16-bit mono PCM at sampleRate with `dataSize` bytes.
    static QByteArray createWavHeader(qint64 dataSize);

    void onChunk(const QByteArray &chunk);
    QCoro::Task<> readLevel(std::shared_ptr<PendingChunk> chunk, quint64 generation);
    void handOverReadyChunks();
    void gate(const QByteArray &chunk, double level);
    QCoro::Task<> waitUntilHandled();
    void disconnectStream();
    bool detecting() const;
    void setDetecting(bool detecting);

    std::unique_ptr<AudioRecorder> m_recorder;
    MicrophoneTestHooks m_hooks;
    StreamController<Amplitude> m_amplitudes;
    QMetaObject::Connection m_amplitudeConnection;
    std::vector<QMetaObject::Connection> m_stream; // the chunk subscription of the current test
    quint64 m_generation = 0;                      // tells readings of an earlier test apart
    std::deque<std::shared_ptr<PendingChunk>> m_pending;
    std::shared_ptr<OneShotEvent> m_handled; // fired when m_pending becomes empty

    ClockTimer m_silenceTimer;
    bool m_silenceTimerHeld = false;
    std::optional<QByteArray> m_buffer;
    qint64 m_capturedBytes = 0;
    double m_threshold = 0;
    qint64 m_chunkCount = 0;
};

} // namespace kelvo
