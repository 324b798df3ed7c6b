#pragma once

// A recorder without a sound device: the test decides permission, devices, start failures,
// what the file holds, the path the stop reports, and when level readings complete.
#include "platform/async/one_shot_event.h"
#include "platform/audio/audio_error.h"
#include "platform/audio/audio_recorder.h"

#include <QFile>

#include <deque>
#include <memory>

namespace kelvo::test {

class FakeAudioRecorder final : public AudioRecorder
{
public:
    // What the test set up; shared so that it outlives a recorder the service owns.
    struct Script
    {
        bool permission = true;
        QList<InputDevice> devices{{QStringLiteral("mic-1"), QStringLiteral("Desk microphone")}};
        int startFailures = 0;            // the next starts that throw
        QByteArray fileContent = "aac!";  // written to the path at start (empty: a 0-byte file)
        bool writeFile = true;
        std::optional<std::optional<QString>> reportedPath; // what stop answers; unset: the started path
        bool stopThrows = false;
        Amplitude amplitude{-20, -20};    // the level readings answer
        bool deferReadings = false;       // readings wait until released

        // Observations.
        QList<RecordConfig> fileConfigs;
        QStringList paths;
        QList<RecordConfig> streamConfigs;
        std::chrono::milliseconds amplitudeInterval{0};
        int stops = 0;
        int disposals = 0;
        int readings = 0;
    };

    struct Reading
    {
        Amplitude value;
        OneShotEvent done;
    };

    explicit FakeAudioRecorder(std::shared_ptr<Script> script)
        : m_script(std::move(script))
    {
    }

    QCoro::Task<bool> hasPermission(bool) override { co_return bool(m_script->permission); }
    QCoro::Task<QList<InputDevice>> listInputDevices() override { co_return QList<InputDevice>(m_script->devices); }

    QCoro::Task<> start(RecordConfig config, QString path) override
    {
        if (m_recording)
            throw AudioError(QStringLiteral("The recorder is already recording"));
        if (m_script->startFailures > 0) {
            --m_script->startFailures;
            throw AudioError(QStringLiteral("The input device is busy"));
        }
        m_script->fileConfigs.append(config);
        m_script->paths.append(path);
        if (m_script->writeFile) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                throw AudioError(QStringLiteral("Could not create the recording file"));
            file.write(m_script->fileContent);
        }
        m_path = path;
        m_recording = true;
        co_return;
    }

    QCoro::Task<> startStream(RecordConfig config) override
    {
        if (m_recording)
            throw AudioError(QStringLiteral("The recorder is already recording"));
        m_script->streamConfigs.append(config);
        m_recording = true;
        m_streaming = true;
        co_return;
    }

    QCoro::Task<std::optional<QString>> stop() override
    {
        ++m_script->stops;
        const bool wasFile = m_recording && !m_streaming;
        const bool wasStream = m_streaming;
        m_recording = false;
        m_streaming = false;
        if (wasStream)
            emit streamFinished();
        if (m_script->stopThrows)
            throw AudioError(QStringLiteral("The disk is full"));
        if (!wasFile)
            co_return std::nullopt;
        if (m_script->reportedPath)
            co_return std::optional<QString>(*m_script->reportedPath);
        co_return std::optional<QString>(m_path);
    }

    QCoro::Task<bool> isRecording() override { co_return bool(m_recording); }

    QCoro::Task<Amplitude> getAmplitude() override
    {
        ++m_script->readings;
        if (!m_script->deferReadings)
            co_return Amplitude(m_script->amplitude);
        auto reading = std::make_shared<Reading>();
        reading->value = m_script->amplitude;
        m_pendingReadings.push_back(reading);
        co_await reading->done.wait();
        co_return Amplitude(reading->value);
    }

    void setAmplitudeInterval(std::chrono::milliseconds interval) override { m_script->amplitudeInterval = interval; }

    QCoro::Task<> dispose() override
    {
        ++m_script->disposals;
        co_await stop();
    }

    // Test side: a chunk of the PCM stream, a level reading, a failure.
    void sendChunk(const QByteArray &chunk) { emit pcmChunk(chunk); }
    void sendAmplitude(const Amplitude &amplitude) { emit amplitudeChanged(amplitude); }
    void fail(const QString &message) { emit failed(message); }

    // Deferred readings not yet released, oldest first.
    std::deque<std::shared_ptr<Reading>> &pendingReadings() { return m_pendingReadings; }

private:
    std::shared_ptr<Script> m_script;
    bool m_recording = false;
    bool m_streaming = false;
    QString m_path;
    std::deque<std::shared_ptr<Reading>> m_pendingReadings;
};

} // namespace kelvo::test
