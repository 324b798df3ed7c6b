#pragma once

#include <QAudioFormat>
#include <QString>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace kelvo {

// FFmpeg's text for an error code.
QString ffmpegErrorText(int code);

// The packed FFmpeg sample format of a Qt sample format (AV_SAMPLE_FMT_NONE when there is none).
AVSampleFormat ffmpegSampleFormat(QAudioFormat::SampleFormat format);

// Keeps FFmpeg's own log quiet: its failures reach us as return codes and become AudioErrors.
void quietFfmpegLog();

} // namespace kelvo
