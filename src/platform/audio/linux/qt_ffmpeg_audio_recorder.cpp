/*
 * Records from a QAudioSource on the UI thread, in idle, file or stream mode. openSource starts
 * capture and the amplitude polling, and every captured buffer goes through process. process
 * updates the levels and then either batches PCM for a FileEncodeWorker on a separate encode
 * thread or emits it, converted when needed, as pcmChunk. A file recording ends through
 * requestFinish; its result comes back by onEncodeFinished and wakes stop. A device error, a stall
 * or an encode failure closes the source but leaves the mode set, so stop still collects the file
 * or error.
 */
#include "platform/audio/linux/qt_ffmpeg_audio_recorder.h"

#include "platform/async/clock.h"
#include "platform/audio/audio_error.h"
#include "platform/audio/linux/ffmpeg_codecs.h"
#include "platform/audio/linux/file_encode_worker.h"
#include "platform/audio/linux/pcm_level.h"

#include <QAudioSource>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>

namespace kelvo {

namespace {

// Capture buffers of 50 ms: the first sound arrives within 100 ms of the start, levels follow
// speech closely, and the process wakes only 20 times a second.
constexpr qint64 kCaptureBufferMicroseconds = 50'000;
// Captured sound goes to the encode thread in batches of this length: fewer thread wake-ups.
constexpr qint64 kHandOverMicroseconds = 500'000;
// PulseAudio ends a stream silently when its source goes away (a headset unplugged): a device
// that delivered nothing, not even silence, for this long counts as lost.
constexpr qint64 kStallLimitMs = 3000;
// After the start-up's own loading, which the module's would slow down.
constexpr int kEncoderPreloadDelayMs = 1000;

// NoError, which openSource uses for a start without a reason, falls through to the generic text.
QString sourceErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("the input device could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the input device stopped delivering sound");
    case QAudio::UnderrunError:
        return QStringLiteral("the input device delivered no sound");
    case QAudio::FatalError:
        return QStringLiteral("the input device failed");
    case QAudio::NoError:
        break;
    }
    return QStringLiteral("the input device stopped");
}

} // namespace

QtFfmpegAudioRecorder::QtFfmpegAudioRecorder(QObject *parent)
    : AudioRecorder(parent)
{
    // Registered so Amplitude values can travel through queued signal connections.
    qRegisterMetaType<kelvo::Amplitude>();
    // The encoder's module loads in the background once the application's first screen is up
    // (a start before that waits for it): on the UI thread at the first recording, its hundred
    // libraries would delay the recording's start.
    QTimer::singleShot(kEncoderPreloadDelayMs, [] { preloadFfmpegCodecs(); });
}

QtFfmpegAudioRecorder::~QtFfmpegAudioRecorder()
{
    // Closing first processes the last delivered sound into m_pendingPcm, so the hand-over below
    // includes it.
    closeSource();
    if (m_worker) {
        // Keep what was recorded: the encode thread works off what is queued and completes a
        // file still open before it ends.
        const bool finish = m_mode == Mode::File && m_finish == Finish::NotRequested;
        handOverPending();
        // Blocking until this call runs means every encode and finish queued before it has been
        // done when the thread is told to quit.
        QMetaObject::invokeMethod(
            m_worker.get(), [worker = m_worker.get(), finish] {
                if (finish)
                    worker->finish();
            },
            Qt::BlockingQueuedConnection);
        m_encodeThread.quit();
        m_encodeThread.wait();
        // Deleted only after the thread has stopped, so nothing runs on the worker anymore.
        m_worker.reset();
    }
}

QCoro::Task<bool> QtFfmpegAudioRecorder::hasPermission(bool request)
{
    Q_UNUSED(request); // Linux has no prompt: any reachable input device may be used.
    co_return !QMediaDevices::audioInputs().isEmpty();
}

QCoro::Task<QList<InputDevice>> QtFfmpegAudioRecorder::listInputDevices()
{
    QList<InputDevice> devices;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        devices.append(InputDevice{QString::fromUtf8(device.id()), device.description()});
    co_return devices;
}

void QtFfmpegAudioRecorder::checkIdle() const
{
    if (m_mode != Mode::Idle)
        throw AudioError(QStringLiteral("The recorder is already recording"));
}

QAudioDevice QtFfmpegAudioRecorder::resolveDevice(const RecordConfig &config) const
{
    // These processing options are rejected rather than silently ignored.
    if (config.autoGain || config.echoCancel || config.noiseSuppress)
        throw AudioError(QStringLiteral("Gain control, echo cancellation and noise suppression are not supported"));
    if (config.sampleRate <= 0 || config.numChannels <= 0)
        throw AudioError(QStringLiteral("The sample rate and channel count must be positive"));
    // A requested device is matched by id; its label serves only to name it in the error.
    if (config.device) {
        for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
            if (QString::fromUtf8(device.id()) == config.device->id)
                return device;
        }
        throw AudioError(QStringLiteral("The input device \"%1\" is not available").arg(config.device->label));
    }
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw AudioError(QStringLiteral("No audio input device is available"));
    return device;
}

QAudioFormat QtFfmpegAudioRecorder::captureFormat(const QAudioDevice &device, const RecordConfig &config) const
{
    // Capture in the wanted format where the device offers it; otherwise convert afterwards.
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.numChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(format))
        return format;
    format = device.preferredFormat();
    // The encoder converts from every sample format Qt names.
    if (format.sampleFormat() == QAudioFormat::Unknown)
        format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QCoro::Task<> QtFfmpegAudioRecorder::start(RecordConfig config, QString path)
{
    checkIdle();
    if (config.encoder != AudioEncoder::AacLc)
        throw AudioError(QStringLiteral("A file recording needs the AAC-LC encoder"));
    if (path.isEmpty())
        throw AudioError(QStringLiteral("No path for the recording file"));
    const QAudioDevice device = resolveDevice(config);
    const QAudioFormat format = captureFormat(device, config);

    // The file is opened before the device. If the device fails, the writer is abandoned and the
    // device error goes to the caller with the recorder still idle.
    std::unique_ptr<AacFileSink> writer = ffmpegCodecs().openAacFile(path, config, format);
    try {
        openSource(device, format);
    } catch (const AudioError &) {
        writer->abandon();
        throw;
    }
    ensureEncodeThread();
    // The writer passes as a raw pointer held by the queued call. begin runs on the encode thread
    // before any batch queued later.
    QMetaObject::invokeMethod(m_worker.get(), [worker = m_worker.get(), raw = writer.release()] {
        worker->begin(raw);
    });
    // Mode and path are set only after everything above succeeded, so a throw leaves the recorder
    // idle.
    m_mode = Mode::File;
    m_path = path;
    m_finish = Finish::NotRequested;
    m_finishError.clear();
    co_return;
}

QCoro::Task<> QtFfmpegAudioRecorder::startStream(RecordConfig config)
{
    checkIdle();
    if (config.encoder != AudioEncoder::Pcm16bits)
        throw AudioError(QStringLiteral("A PCM stream needs the 16-bit PCM encoder"));
    const QAudioDevice device = resolveDevice(config);
    const QAudioFormat format = captureFormat(device, config);

    std::unique_ptr<PcmConversion> converter;
    // A converter exists only when the captured format differs from the wanted 16-bit rate and
    // channels; otherwise chunks pass through as captured.
    if (format.sampleFormat() != QAudioFormat::Int16 || format.sampleRate() != config.sampleRate ||
        format.channelCount() != config.numChannels)
        converter = ffmpegCodecs().int16Conversion(format, config.sampleRate, config.numChannels);
    openSource(device, format);
    m_streamConverter = std::move(converter);
    m_streamEnded = false;
    m_mode = Mode::Stream;
    co_return;
}

void QtFfmpegAudioRecorder::openSource(const QAudioDevice &device, const QAudioFormat &format)
{
    auto *source = new QAudioSource(device, format, this);
    // Example: 48000 Hz mono Int16 is 96000 bytes a second, so a 50 ms buffer is 4800 bytes.
    source->setBufferSize(int(format.bytesForDuration(kCaptureBufferMicroseconds)));
    QIODevice *input = source->start();
    // A null device or an error without a reason is reported as an open error.
    if (!input || source->error() != QAudio::NoError) {
        const QString reason = sourceErrorText(source->error() == QAudio::NoError ? QAudio::OpenError : source->error());
        delete source;
        throw AudioError(QStringLiteral("Could not start recording: ") + reason);
    }
    m_source = source;
    m_input = input;
    m_format = format;
    m_capturing = true;
    m_firstBuffer = true;
    // The stall check measures from the open, so a device that never delivers is lost after the
    // limit too.
    m_lastBufferAt = Clock::instance().now();
    m_amplitude = Amplitude{};
    connect(input, &QIODevice::readyRead, this, &QtFfmpegAudioRecorder::readCaptured);
    connect(source, &QAudioSource::stateChanged, this, &QtFfmpegAudioRecorder::onSourceStateChanged);
    // The new generation makes timers of an earlier capture stop at their next tick.
    pollAmplitude(++m_pollGeneration);
}

void QtFfmpegAudioRecorder::closeSource()
{
    // Does nothing when no source is open, so stop may follow a capture loss or an encode failure.
    if (!m_source)
        return;
    QAudioSource *source = m_source;
    QIODevice *input = m_input;
    // The fields are cleared before the final read, so the poll timer and onSourceStateChanged see
    // no capture from here on.
    m_source = nullptr;
    m_input = nullptr;
    m_capturing = false;
    ++m_pollGeneration;
    disconnect(source, nullptr, this, nullptr);
    if (input) {
        disconnect(input, nullptr, this, nullptr);
        // What the device delivered before the stop still belongs to the recording.
        const QByteArray rest = input->readAll();
        if (!rest.isEmpty())
            process(rest);
    }
    source->stop();
    source->deleteLater();
}

void QtFfmpegAudioRecorder::readCaptured()
{
    if (!m_input)
        return;
    const QByteArray pcm = m_input->readAll();
    if (!pcm.isEmpty())
        process(pcm);
}

void QtFfmpegAudioRecorder::process(const QByteArray &pcm)
{
    m_lastBufferAt = Clock::instance().now();
    m_amplitude.current = peakLevelDbfs(pcm, m_format.sampleFormat());
    m_amplitude.max = std::max(m_amplitude.max, m_amplitude.current);
    if (std::exchange(m_firstBuffer, false))
        emit captureStarted();

    // Sound arriving after a finish was requested, or after a stream ended, is not passed on; it
    // still updates the levels.
    if (m_mode == Mode::File && m_finish == Finish::NotRequested && m_worker) {
        m_pendingPcm.append(pcm);
        // Example: at 96000 bytes a second a hand-over happens once 48000 bytes are pending, about
        // every tenth 50 ms buffer.
        if (m_pendingPcm.size() >= m_format.bytesForDuration(kHandOverMicroseconds))
            handOverPending();
    } else if (m_mode == Mode::Stream && !m_streamEnded) {
        QByteArray chunk = pcm;
        if (m_streamConverter) {
            m_streamConverter->push(pcm);
            chunk = m_streamConverter->takeAll();
        }
        if (!chunk.isEmpty())
            emit pcmChunk(chunk);
    }
}

void QtFfmpegAudioRecorder::onSourceStateChanged()
{
    // State changes after closeSource are ignored.
    if (!m_source || !m_capturing)
        return;
    const QAudio::Error error = m_source->error();
    // Only a stop that carries an error counts as a loss.
    if (m_source->state() == QAudio::StoppedState && error != QAudio::NoError)
        captureLost(sourceErrorText(error));
}

void QtFfmpegAudioRecorder::captureLost(const QString &reason)
{
    // Keep what was captured and say so.
    closeSource();
    // The mode stays File, so a later stop waits for this finish and returns the path.
    if (m_mode == Mode::File)
        requestFinish();
    emit failed(QStringLiteral("Recording stopped: ") + reason);
    // streamFinished follows failed; the mode stays Stream until stop, which then finds the stream
    // already ended.
    if (m_mode == Mode::Stream)
        endStream();
}

void QtFfmpegAudioRecorder::onEncodeFailed(const QString &message)
{
    // The mode stays File, and the worker's finished still reaches onEncodeFinished, so stop
    // collects the error.
    if (m_mode != Mode::File)
        return;
    closeSource(); // nothing more can be written
    emit failed(message);
}

void QtFfmpegAudioRecorder::onEncodeFinished(const QString &error)
{
    // Stays Done until stop takes the result and resets it.
    m_finish = Finish::Done;
    m_finishError = error;
    m_finishWaiters.notify();
}

void QtFfmpegAudioRecorder::endStream()
{
    // Both a capture loss and stop end the stream; only the first call emits.
    if (m_streamEnded)
        return;
    m_streamEnded = true;
    if (m_streamConverter) {
        // Flushing pushes out samples the converter still held back, before streamFinished.
        m_streamConverter->flush();
        const QByteArray rest = m_streamConverter->takeAll();
        if (!rest.isEmpty())
            emit pcmChunk(rest);
        m_streamConverter.reset();
    }
    emit streamFinished();
}

void QtFfmpegAudioRecorder::requestFinish()
{
    // Only the first request queues a finish; a capture loss followed by stop queues it once.
    if (m_finish != Finish::NotRequested)
        return;
    // The pending batch is queued before finish, so the worker writes it first.
    handOverPending();
    m_finish = Finish::Pending;
    QMetaObject::invokeMethod(m_worker.get(), [worker = m_worker.get()] { worker->finish(); });
}

void QtFfmpegAudioRecorder::handOverPending()
{
    if (m_pendingPcm.isEmpty() || !m_worker)
        return;
    // std::exchange empties the buffer while the call takes its content.
    QMetaObject::invokeMethod(m_worker.get(), [worker = m_worker.get(), pcm = std::exchange(m_pendingPcm, {})] {
        worker->encode(pcm);
    });
}

QCoro::Task<std::optional<QString>> QtFfmpegAudioRecorder::stop()
{
    if (m_mode == Mode::Idle)
        co_return std::nullopt;
    closeSource();
    if (m_mode == Mode::Stream) {
        m_mode = Mode::Idle;
        endStream();
        co_return std::nullopt;
    }

    requestFinish();
    // Does not wait when the finish is already Done, as after a device loss the worker already
    // answered.
    while (m_finish == Finish::Pending)
        co_await m_finishWaiters.next();
    if (m_mode == Mode::Idle) // another stop took the result meanwhile
        co_return std::nullopt;
    m_mode = Mode::Idle;
    // Reset here, before any throw, so the recorder is idle and ready for the next recording even
    // when the file failed.
    m_finish = Finish::NotRequested;
    const QString path = std::exchange(m_path, QString());
    const QString error = std::exchange(m_finishError, QString());
    if (!error.isEmpty())
        throw AudioError(error);
    co_return path;
}

QCoro::Task<bool> QtFfmpegAudioRecorder::isRecording()
{
    // False as soon as capture is lost, even before stop collects the result.
    co_return bool(m_capturing);
}

QCoro::Task<Amplitude> QtFfmpegAudioRecorder::getAmplitude()
{
    co_return Amplitude(m_amplitude);
}

void QtFfmpegAudioRecorder::setAmplitudeInterval(std::chrono::milliseconds interval)
{
    // Clamped to at least 1 ms; the new interval takes effect with the next scheduled tick.
    m_amplitudeInterval = std::max(interval, std::chrono::milliseconds(1));
}

void QtFfmpegAudioRecorder::pollAmplitude(quint64 generation)
{
    Clock::instance().singleShot(m_amplitudeInterval, this, [this, generation] {
        // A stale generation or an ended capture stops this chain of timers.
        if (generation != m_pollGeneration || !m_capturing)
            return;
        // Example: with the default 100 ms interval, a device silent for more than 3000 ms is
        // declared lost at the first tick after that.
        if (m_lastBufferAt.msecsTo(Clock::instance().now()) > kStallLimitMs) {
            captureLost(QStringLiteral("the input device stopped delivering sound"));
            return;
        }
        emit amplitudeChanged(m_amplitude);
        pollAmplitude(generation);
    });
}

QCoro::Task<> QtFfmpegAudioRecorder::dispose()
{
    try {
        co_await stop();
    } catch (const AudioError &) {
        // Reported through `failed` when it happened; disposing goes on.
    }
}

void QtFfmpegAudioRecorder::ensureEncodeThread()
{
    // One worker and thread per recorder, made at the first file recording and kept until
    // destruction.
    if (m_worker)
        return;
    m_worker = std::make_unique<FileEncodeWorker>();
    m_encodeThread.setObjectName(QStringLiteral("kelvo-audio-encode"));
    m_worker->moveToThread(&m_encodeThread);
    // The worker lives on the encode thread, so these signals arrive on this object's thread as
    // queued calls.
    connect(m_worker.get(), &FileEncodeWorker::failed, this, &QtFfmpegAudioRecorder::onEncodeFailed);
    connect(m_worker.get(), &FileEncodeWorker::finished, this, &QtFfmpegAudioRecorder::onEncodeFinished);
    m_encodeThread.start();
}

std::unique_ptr<AudioRecorder> createAudioRecorder()
{
    return std::make_unique<QtFfmpegAudioRecorder>();
}

} // namespace kelvo
