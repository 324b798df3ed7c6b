#pragma once

#include "platform/audio/record_config.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace kelvo {

// The recorder's FFmpeg work lives in a module of its own, libkelvo_ffmpeg.so beside
// libkelvo_app.so, loaded on first use: FFmpeg and the ninety-odd libraries it needs would
// otherwise be loaded, and relocated, at every start of the application (close to half of its
// libraries), though they serve only recordings.

// An AAC-LC .m4a file written as PCM arrives (see src/ffmpeg/aac_file_writer.h).
class AacFileSink
{
public:
    virtual ~AacFileSink() = default;
    virtual void write(QByteArrayView pcm) = 0;
    virtual void finish() = 0;
    virtual void abandon() = 0;
    virtual const QString &path() const = 0;
};

// Captured PCM converted to another rate, channel count or sample format (see
// src/ffmpeg/pcm_converter.h).
class PcmConversion
{
public:
    virtual ~PcmConversion() = default;
    virtual void push(QByteArrayView pcm) = 0;
    virtual void flush() = 0;
    virtual QByteArray takeAll() = 0;
};

// What the module offers. Each function throws AudioError on failure.
struct FfmpegCodecs
{
    std::unique_ptr<AacFileSink> (*openAacFile)(const QString &path, const RecordConfig &config, const QAudioFormat &input);
    // To packed signed 16-bit samples.
    std::unique_ptr<PcmConversion> (*int16Conversion)(const QAudioFormat &input, int outputRate, int outputChannels);
};

// The module's functions, loading it (or waiting for the load under way) first. Throws
// AudioError when it cannot be loaded.
const FfmpegCodecs &ffmpegCodecs();
// Starts loading the module on a thread of its own, once; ffmpegCodecs() then finds it loaded.
void preloadFfmpegCodecs();

// The name of the module's entry point: `const FfmpegCodecs *kelvoFfmpegCodecs()`.
inline constexpr char kFfmpegCodecsEntry[] = "kelvoFfmpegCodecs";

} // namespace kelvo
