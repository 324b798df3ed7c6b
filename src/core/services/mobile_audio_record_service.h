#pragma once

#include "platform/async/stream.h"
#include "platform/audio/audio_recorder.h"

#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

// What the task recorder tells the rest of the system. Each may be empty.
struct TaskRecorderHooks
{
    std::function<void(bool)> setRecording;           // the recorder records (true) or not
    std::function<void(bool)> setDetecting;           // the microphone test's "hears sound" flag
    std::function<void(const QString &)> showMessage; // a short message for the physician
};

// The task recorder: records the room during an AI session into an AAC-LC .m4a file
// ("recording_<milliseconds since the epoch>.m4a", 128 kbit/s, 44.1 kHz, mono) in the private
// recording folder, and hands back the file's path when stopped. It owns its own recorder and
// reports through its hooks.
class MobileAudioRecordService final : public std::enable_shared_from_this<MobileAudioRecordService>
{
public:
    MobileAudioRecordService(std::unique_ptr<AudioRecorder> recorder, TaskRecorderHooks hooks = {});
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

    std::unique_ptr<AudioRecorder> m_recorder;
    TaskRecorderHooks m_hooks;
    std::optional<QString> m_expectedPath;
    StreamController<Amplitude> m_amplitudes;
    QMetaObject::Connection m_amplitudeConnection;
    QMetaObject::Connection m_failedConnection;
};

} // namespace kelvo
