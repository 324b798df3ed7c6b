/*
 * Small FFmpeg helpers for the writer and converter: error text, Qt-to-FFmpeg sample format
 * mapping and log silencing.
 */
#include "ffmpeg/ffmpeg_support.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace kelvo {

QString ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

AVSampleFormat ffmpegSampleFormat(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16:
        return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32:
        return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
        return AV_SAMPLE_FMT_FLT;
    // Unmapped formats give AV_SAMPLE_FMT_NONE, which PcmConverter rejects.
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

void quietFfmpegLog()
{
    // The level is global to the process's FFmpeg libraries.
    av_log_set_level(AV_LOG_QUIET);
}

} // namespace kelvo
