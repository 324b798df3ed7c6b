/*
 * Records mono 16-bit PCM from an AudioRecorder and keeps only the audio captured while sound is
 * detected; stop returns it as a WAV file. Each incoming chunk is queued, its level is read
 * asynchronously, and chunks pass the sound/silence gate strictly in arrival order once their
 * reading is in. A generation counter makes readings from an earlier start, or from before a
 * dispose, drop out. Detection state lives behind MicrophoneTestHooks, and stop waits until every
 * queued chunk has passed the gate before building its result.
 */
#include "core/services/audio_record_service.h"

#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace kelvo {

namespace {

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A level as the console shows it: shortest exact form, with ".0" for whole numbers.
QString text(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString number = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole values gain ".0", so 40 prints as "40.0"; a form with an exponent such as "1e-05" is
    // left as is.
    if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e')))
        number += QStringLiteral(".0");
    return number;
}

template<typename Integer>
void appendLittleEndian(QByteArray &bytes, Integer value)
{
    // Stores the bytes in little-endian order on any host, as the WAV header requires.
    char raw[sizeof(Integer)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(Integer));
}

} // namespace

AudioRecordService::AudioRecordService(std::unique_ptr<AudioRecorder> recorder, MicrophoneTestHooks hooks)
    : m_recorder(std::move(recorder))
    , m_hooks(std::move(hooks))
{
    // Every amplitude the recorder emits is forwarded to m_amplitudes for the streams from
    // onAmplitudeChanged. The recorder is the context object, so the connection ends with it.
    m_amplitudeConnection = QObject::connect(m_recorder.get(), &AudioRecorder::amplitudeChanged, m_recorder.get(),
                                             [this](const Amplitude &amplitude) { m_amplitudes.add(amplitude); });
}

AudioRecordService::~AudioRecordService()
{
    // Both this connection and the stream connections capture this, so they are cut in the
    // destructor.
    QObject::disconnect(m_amplitudeConnection);
    disconnectStream();
}

Stream<Amplitude> AudioRecordService::onAmplitudeChanged(std::chrono::milliseconds interval)
{
    // The interval is set on the shared recorder, so a later call changes it for every stream
    // already handed out.
    m_recorder->setAmplitudeInterval(interval);
    return m_amplitudes.stream();
}

QByteArray AudioRecordService::createWavHeader(qint64 dataSize)
{
    constexpr quint16 channels = 1;
    constexpr quint16 bitsPerSample = 16;
    // One channel of 16 bits gives 2 bytes per frame.
    constexpr quint16 blockAlign = channels * bitsPerSample / 8;
    QByteArray header;
    // 44 bytes: 12 for the RIFF header, 24 for the fmt chunk, and 8 for the data chunk head.
    header.reserve(44);
    header.append("RIFF", 4);
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // data. For example, 32000 data bytes writes 32036.
    appendLittleEndian(header, quint32(dataSize + 36));
    header.append("WAVE", 4);
    header.append("fmt ", 4);
    appendLittleEndian(header, quint32(16));
    appendLittleEndian(header, quint16(1)); // PCM
    appendLittleEndian(header, channels);
    appendLittleEndian(header, quint32(sampleRate));
    // Byte rate is sampleRate times 2 bytes per frame.
    appendLittleEndian(header, quint32(sampleRate * blockAlign));
    appendLittleEndian(header, blockAlign);
    appendLittleEndian(header, bitsPerSample);
    header.append("data", 4);
    appendLittleEndian(header, quint32(dataSize));
    return header;
}

bool AudioRecordService::detecting() const
{
    // Without an isDetecting hook, detection always reads false.
    return m_hooks.isDetecting && m_hooks.isDetecting();
}

void AudioRecordService::setDetecting(bool detecting)
{
    // Without a setDetecting hook this does nothing. detecting() then never turns true, and gate
    // never captures.
    if (m_hooks.setDetecting)
        m_hooks.setDetecting(detecting);
}

QCoro::Task<bool> AudioRecordService::start(std::optional<InputDevice> device)
{
    // Keeps the service alive across the awaits. The caller must own it through a shared_ptr, or
    // shared_from_this throws.
    const auto self = shared_from_this();
    // Without permission, nothing is reset and false is returned.
    if (!co_await m_recorder->hasPermission(true))
        co_return false;

    consoleLog(QStringLiteral("--- [REC] AudioRecordService starting ---"));
    // A fresh empty buffer switches capture on; gate only appends while m_buffer holds a value.
    m_buffer = QByteArray();
    m_capturedBytes = 0;
    // The silence timer and the "hears sound" flag carry over from the last test.
    const bool wasRecording = co_await m_recorder->isRecording();
    consoleLog(QStringLiteral("--- [REC] Confirm recorder state: ") + text(wasRecording) + QStringLiteral(" ---"));
    consoleLog(QStringLiteral("--- [REC] Requesting startStream ---"));

    RecordConfig config;
    config.encoder = AudioEncoder::Pcm16bits;
    config.sampleRate = sampleRate;
    config.numChannels = 1;
    config.device = std::move(device);

    // Ready for the first chunk before the stream starts: nothing captured goes unseen.
    m_threshold = m_hooks.silenceThreshold ? m_hooks.silenceThreshold() : defaultSilenceThreshold;
    m_chunkCount = 0;
    // The new generation makes readings still running from an earlier stream drop their results.
    // Clearing m_pending discards the chunks those readings belonged to.
    ++m_generation;
    m_pending.clear();
    // Connections from an earlier start are removed, so each chunk is seen only once.
    disconnectStream();
    AudioRecorder *recorder = m_recorder.get();
    m_stream.push_back(QObject::connect(recorder, &AudioRecorder::pcmChunk, recorder,
                                        [this](const QByteArray &chunk) { onChunk(chunk); }));
    m_stream.push_back(QObject::connect(recorder, &AudioRecorder::failed, recorder, [](const QString &message) {
        consoleLog(QStringLiteral("--- [REC] ERROR in byte stream: ") + message);
    }));
    m_stream.push_back(QObject::connect(recorder, &AudioRecorder::streamFinished, recorder, [] {
        consoleLog(QStringLiteral("--- [REC] Byte stream completed ---"));
    }));

    // If startStream throws, the listeners are removed and the error passes to the caller. The
    // fresh buffer and generation stay in place.
    try {
        co_await m_recorder->startStream(config);
    } catch (...) {
        disconnectStream();
        throw;
    }
    const bool streaming = co_await m_recorder->isRecording();
    consoleLog(QStringLiteral("--- [REC] Stream started: ") + text(streaming) + QStringLiteral(" ---"));
    consoleLog(QStringLiteral("--- [REC] Stream listener connected ---"));
    co_return true;
}

void AudioRecordService::onChunk(const QByteArray &chunk)
{
    ++m_chunkCount;
    // Every 50th chunk logs an estimate from the count times this chunk's size; for example, 50
    // chunks of 3200 bytes shows 160000.
    if (m_chunkCount % 50 == 0)
        consoleLog(QStringLiteral("--- [REC] Received 50 chunks (approx %1 bytes) ---").arg(m_chunkCount * chunk.size()));
    auto pending = std::make_shared<PendingChunk>();
    pending->bytes = chunk;
    // The chunk is queued before its level is known, so arrival order holds even when readings
    // finish out of order.
    m_pending.push_back(pending);
    runDetached(readLevel(std::move(pending), m_generation));
}

QCoro::Task<> AudioRecordService::readLevel(std::shared_ptr<PendingChunk> chunk, quint64 generation)
{
    // Only a weak reference is held across the await, so a pending reading does not keep the
    // service alive.
    const std::weak_ptr<AudioRecordService> weak = weak_from_this();
    // A level that cannot be read counts as sound: no chunk is dropped for want of a reading.
    double level = std::numeric_limits<double>::quiet_NaN();
    try {
        // The level is the recorder's current amplitude at the time of the request; it is not
        // computed from this chunk's bytes.
        level = (co_await m_recorder->getAmplitude()).current;
    } catch (...) {
    }
    const auto self = weak.lock();
    // If the service is gone, or a new start or dispose has run, the result is dropped; its chunk
    // has already left the queue.
    if (!self || generation != m_generation)
        co_return;
    chunk->level = level;
    chunk->ready = true;
    handOverReadyChunks();
}

void AudioRecordService::handOverReadyChunks()
{
    // Stops at the first chunk still waiting for its reading, so a later chunk that finished early
    // waits behind it.
    while (!m_pending.empty() && m_pending.front()->ready) {
        const std::shared_ptr<PendingChunk> chunk = m_pending.front();
        m_pending.pop_front();
        gate(chunk->bytes, chunk->level);
    }
    // Wakes a waiting stop once the queue has drained.
    if (m_pending.empty() && m_handled)
        m_handled->fire();
}

void AudioRecordService::gate(const QByteArray &chunk, double level)
{
    const double threshold = m_threshold;
    // With threshold -40, a level of -30 counts as sound and -50 as silence. A NaN level (failed
    // reading) or a NaN threshold always counts as sound.
    if (level >= threshold || std::isnan(level) || std::isnan(threshold)) {
        if (m_silenceTimerHeld) {
            m_silenceTimer.cancel();
            m_silenceTimerHeld = false;
        }
        if (!detecting()) {
            setDetecting(true);
            consoleLog(QStringLiteral("--- [REC] Sound detected (Above ") + text(threshold) + QStringLiteral(" dB)"));
        }
    } else if (detecting() && !m_silenceTimerHeld) {
        // One timer per stretch of silence: a fired timer stays held until sound returns.
        m_silenceTimerHeld = true;
        // After silenceWindow of unbroken silence, the timer clears detection. The threshold is
        // copied, so the log shows the value this silence was measured against.
        m_silenceTimer = Clock::instance().startTimer(silenceWindow, [this, threshold] {
            setDetecting(false);
            consoleLog(QStringLiteral("--- [REC] Silence detected (Below ") + text(threshold) + QStringLiteral(" dB)"));
        });
    }
    // Capture follows the state after this chunk's decision. The chunk that first crosses the
    // threshold is kept, and silent chunks keep being kept until the timer fires.
    if (detecting() && m_buffer) {
        m_buffer->append(chunk);
        m_capturedBytes += chunk.size();
    }
}

QCoro::Task<> AudioRecordService::waitUntilHandled()
{
    // An empty queue means every chunk has already passed the gate.
    if (m_pending.empty())
        co_return;
    // A fired event is replaced so this wait is not released by an earlier firing; an unfired one
    // is shared with any other waiter.
    if (!m_handled || m_handled->hasFired())
        m_handled = std::make_shared<OneShotEvent>();
    // The local copy keeps the event alive even if m_handled is replaced while waiting.
    const std::shared_ptr<OneShotEvent> handled = m_handled;
    co_await handled->wait();
}

void AudioRecordService::disconnectStream()
{
    for (const QMetaObject::Connection &connection : m_stream)
        QObject::disconnect(connection);
    m_stream.clear();
}

QCoro::Task<std::optional<QByteArray>> AudioRecordService::stop()
{
    const auto self = shared_from_this();
    // The reference stays held: a new test starts no silence timer before it first hears sound.
    m_silenceTimer.cancel();
    // The recorder first: what it captured up to the stop still reaches the test.
    try {
        // A failure to stop is only logged, so the audio gathered so far is still returned.
        co_await m_recorder->stop();
    } catch (...) {
        consoleLog(QStringLiteral("--- [REC] ERROR in byte stream: ") + describeException(std::current_exception()));
    }
    // Listeners are removed only after the recorder stops, so chunks sent during the stop are
    // still queued.
    disconnectStream();
    co_await waitUntilHandled();

    std::optional<QByteArray> result;
    // No captured bytes gives no value rather than an empty WAV. With 32000 captured bytes, the
    // result is the 44-byte header followed by those 32000 bytes.
    if (m_buffer && m_capturedBytes > 0)
        result = createWavHeader(m_capturedBytes) + *m_buffer;
    // Clearing the buffer switches capture off until the next start.
    m_buffer.reset();
    setDetecting(false);
    co_return result;
}

QCoro::Task<QList<InputDevice>> AudioRecordService::getMicrophones()
{
    const auto self = shared_from_this();
    co_return co_await m_recorder->listInputDevices();
}

QCoro::Task<> AudioRecordService::dispose()
{
    const auto self = shared_from_this();
    m_silenceTimer.cancel();
    disconnectStream();
    // The new generation and empty queue make outstanding readings drop their results. Firing
    // m_handled releases a stop that is waiting on chunks that will now never be handled.
    ++m_generation;
    m_pending.clear();
    if (m_handled)
        m_handled->fire();
    m_buffer.reset();
    co_await m_recorder->dispose();
}

} // namespace kelvo
