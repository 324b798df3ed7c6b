#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

namespace kelvo::localcloud {

// What the stand-in heard in an uploaded recording, as two transcript lines:
//   "Audio: 3.52 s, mean level -21.9 dB, peak level -2.5 dB"  (or "Audio: not decoded (<reason>)")
//   "Heard: <words>"  (or "Heard: nothing recognised", or "Heard: not transcribed (<reason>)")
struct HeardRecording
{
    QString audioLine;
    QString heardLine;
};

// The programs the listener runs, and how long each may take.
struct ListenerPrograms
{
    QString ffmpeg = QStringLiteral("ffmpeg");
    QString pocketsphinx = QStringLiteral("pocketsphinx_continuous");
    // Debian's pocketsphinx-en-us: the acoustic model folder, the language model, the dictionary.
    QString modelDir = QStringLiteral("/usr/share/pocketsphinx/model/en-us");
    std::chrono::milliseconds decodeTimeout = std::chrono::seconds(60);
    // The recognizer gets this plus twice the recording's length, at most recognizeTimeoutLimit.
    std::chrono::milliseconds recognizeTimeout = std::chrono::seconds(60);
    std::chrono::milliseconds recognizeTimeoutLimit = std::chrono::minutes(4);
};

// Decodes an uploaded recording with FFmpeg (its length and levels, and 16 kHz mono 16-bit
// WAV) and transcribes that with pocketsphinx; both run as child processes, awaited without
// blocking the event loop, on files in a private temporary folder that is removed afterwards.
// Never throws: whatever fails is said in the lines.
class RecordingListener
{
public:
    explicit RecordingListener(ListenerPrograms programs = ListenerPrograms());

    QCoro::Task<HeardRecording> listen(QByteArray audio) const;

private:
    ListenerPrograms m_programs;
};

} // namespace kelvo::localcloud
