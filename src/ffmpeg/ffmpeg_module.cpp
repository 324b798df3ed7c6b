// The entry point of libkelvo_ffmpeg.so, which the recorder loads on first use
// (platform/audio/linux/ffmpeg_codecs.h).
#include "ffmpeg/aac_file_writer.h"
#include "ffmpeg/pcm_converter.h"

namespace kelvo {

namespace {

std::unique_ptr<AacFileSink> openAacFile(const QString &path, const RecordConfig &config, const QAudioFormat &input)
{
    return std::make_unique<AacFileWriter>(path, config, input);
}

std::unique_ptr<PcmConversion> int16Conversion(const QAudioFormat &input, int outputRate, int outputChannels)
{
    return std::make_unique<PcmConverter>(input, outputRate, outputChannels, AV_SAMPLE_FMT_S16);
}

const FfmpegCodecs s_codecs{&openAacFile, &int16Conversion};

} // namespace

} // namespace kelvo

extern "C" __attribute__((visibility("default"))) const kelvo::FfmpegCodecs *kelvoFfmpegCodecs()
{
    return &kelvo::s_codecs;
}
