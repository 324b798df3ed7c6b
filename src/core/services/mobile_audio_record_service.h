#pragma once

#include "platform/async/stream.h"
#include "platform/audio/audio_recorder.h"

#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace kelvo {

class Ref;

// The task recorder: records the room during an AI session into an AAC-LC .m4a file
// ("recording_<milliseconds since the epoch>.m4a", 128 kbit/s, 44.1 kHz, mono) in the private
// recording folder, and hands back the file's path when stopped. It owns its own recorder and
// reads and sets the state holders through the root scope of the holder that made it.
class MobileAudioRecordService final : public std::enable_shared_from_this<MobileAudioRecordService>
{
public:
    // `ref` is the holder's value in the root scope; the service keeps only a weak link to it.
    MobileAudioRecordService(Ref &ref, std::unique_ptr<AudioRecorder> recorder);
    ~MobileAudioRecordService();
    MobileAudioRecordService(const MobileAudioRecordService &) = delete;
    MobileAudioRecordService &operator=(const MobileAudioRecordService &) = delete;

    // Starts recording to a new file from `device` (none: the system's default input).
    // Without microphone permission it shows "No recording permission" and returns without
    // recording. A recorder that fails to start leaves the service as it was and the error is
    // rethrown; so is a failure to make the recording folder (AudioError).
    QCoro::Task<> start(std::optional<InputDevice> device);

    // Ends the recording: the path of the non-empty recording file, or none. Never throws.
    // The file stays in the folder.
    QCoro::Task<std::optional<QString>> stop();

    // The input devices the recorder sees, in its order.
    QCoro::Task<QList<InputDevice>> getMicrophones();

    // The recorder's level readings while it records, every `interval`. One stream per
    // recorder: every listener shares it (and the latest interval).
    Stream<Amplitude> onAmplitudeChanged(std::chrono::milliseconds interval);

    // The path of the file being recorded, or none.
    const std::optional<QString> &expectedPath() const { return m_expectedPath; }

private:
    // A fresh file name in `folder` for the current local time, never one that exists.
    static QString newRecordingPath(const QString &folder);
    static QCoro::Task<bool> isNonEmptyFile(std::optional<QString> path);
    void setRecording(bool recording);
    void showMessage(const QString &message);

    std::weak_ptr<Ref> m_ref;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::optional<QString> m_expectedPath;
    StreamController<Amplitude> m_amplitudes;
    QMetaObject::Connection m_amplitudeConnection;
    QMetaObject::Connection m_failedConnection;
};

} // namespace kelvo
