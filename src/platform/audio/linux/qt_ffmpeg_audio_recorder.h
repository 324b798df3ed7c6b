#pragma once

#include "platform/audio/audio_recorder.h"
#include "platform/async/change_waiters.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QDateTime>
#include <QPointer>
#include <QThread>

#include <memory>

class QAudioSource;
class QIODevice;

namespace kelvo {

class FileEncodeWorker;
class PcmConversion;

// The recorder on Linux: Qt Multimedia's QAudioSource captures PCM from PulseAudio on the UI
// thread; a file recording is converted and encoded to AAC-LC .m4a with FFmpeg on an encode
// thread of its own, as it arrives. No gain control, echo cancellation or noise suppression is
// applied. Permission means an input device is reachable.
class QtFfmpegAudioRecorder final : public AudioRecorder
{
    Q_OBJECT
public:
    explicit QtFfmpegAudioRecorder(QObject *parent = nullptr);
    // Completes a file recording still running, then ends the encode thread.
    ~QtFfmpegAudioRecorder() override;

    QCoro::Task<bool> hasPermission(bool request = true) override;
    QCoro::Task<QList<InputDevice>> listInputDevices() override;
    QCoro::Task<> start(RecordConfig config, QString path) override;
    QCoro::Task<> startStream(RecordConfig config) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<bool> isRecording() override;
    QCoro::Task<Amplitude> getAmplitude() override;
    void setAmplitudeInterval(std::chrono::milliseconds interval) override;
    QCoro::Task<> dispose() override;

private:
    enum class Mode { Idle, File, Stream };
    enum class Finish { NotRequested, Pending, Done };

    void checkIdle() const;
    QAudioDevice resolveDevice(const RecordConfig &config) const;
    QAudioFormat captureFormat(const QAudioDevice &device, const RecordConfig &config) const;
    void openSource(const QAudioDevice &device, const QAudioFormat &format);
    void closeSource();
    void readCaptured();
    void process(const QByteArray &pcm);
    void onSourceStateChanged();
    void captureLost(const QString &reason);
    void onEncodeFailed(const QString &message);
    void onEncodeFinished(const QString &error);
    void endStream();
    void requestFinish();
    void handOverPending();
    void ensureEncodeThread();
    void pollAmplitude(quint64 generation);

    Mode m_mode = Mode::Idle;
    QPointer<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    QAudioFormat m_format;
    bool m_capturing = false;
    bool m_firstBuffer = false;
    QDateTime m_lastBufferAt;
    std::unique_ptr<PcmConversion> m_streamConverter;
    bool m_streamEnded = false;

    QString m_path;
    QByteArray m_pendingPcm; // captured, not yet handed to the encode thread
    Finish m_finish = Finish::NotRequested;
    QString m_finishError;
    ChangeWaiters m_finishWaiters{this};
    QThread m_encodeThread;
    std::unique_ptr<FileEncodeWorker> m_worker;

    Amplitude m_amplitude;
    std::chrono::milliseconds m_amplitudeInterval{100};
    quint64 m_pollGeneration = 0;
};

} // namespace kelvo
