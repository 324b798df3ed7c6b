/*
 * Opens the file, reads its single stream's parameters, then decodes every packet while tracking
 * the sample count and 100 ms window peaks of channel 0. The result has opened false when the file
 * cannot be opened or has other than one stream.
 */
#pragma once

// Reads an audio file back with libavformat/libavcodec, the way a consumer of our recordings
// would: container, codec, profile, rate, channels, duration and the decoded sound's peak.
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>

namespace kelvo::test {

struct AudioFileInfo
{
    bool opened = false;
    QString format;      // container names, as libavformat lists them
    QString codec;       // e.g. "aac"
    int profile = -1;    // FF_PROFILE_AAC_LOW for AAC-LC
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;  // decoded duration
    double peakDbfs = -160.0;
    double loudSeconds = 0; // time in 100 ms windows whose peak is above -35 dBFS
    int64_t bitRate = 0; // container's estimate
};

inline AudioFileInfo probeAudioFile(const QString &path)
{
    // This silences libav logging for the whole process, not only this call.
    av_log_set_level(AV_LOG_QUIET);
    AudioFileInfo info;
    AVFormatContext *format = nullptr;
    const QByteArray name = path.toLocal8Bit();
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return info;
    // Files with zero or several streams are closed and reported as not opened.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        avformat_close_input(&format);
        return info;
    }
    info.opened = true;
    info.format = QString::fromUtf8(format->iformat->name);
    info.bitRate = format->bit_rate;
    const AVCodecParameters *params = format->streams[0]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(params->codec_id);
    // codec stays empty when no decoder exists; then nothing is decoded, so seconds and the peaks
    // keep their defaults.
    info.codec = decoder ? QString::fromUtf8(decoder->name) : QString();
    info.profile = params->profile;
    info.sampleRate = params->sample_rate;
    info.channels = params->ch_layout.nb_channels;

    AVCodecContext *codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (codec && avcodec_parameters_to_context(codec, params) >= 0 && avcodec_open2(codec, decoder, nullptr) >= 0) {
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        int64_t samples = 0;
        double windowPeak = 0;
        int64_t windowSamples = 0;
        // One window is a tenth of a second of samples, for example 4800 at 48000 Hz; max keeps it
        // at least 1 when the rate is below 10.
        const int64_t window = std::max(1, info.sampleRate / 10);
        auto drain = [&] {
            while (avcodec_receive_frame(codec, frame) >= 0) {
                // The AAC decoder gives planar float; channel 0 is enough for mono.
                const auto *data = reinterpret_cast<const float *>(frame->extended_data[0]);
                for (int i = 0; i < frame->nb_samples; ++i) {
                    const double value = std::abs(double(data[i]));
                    windowPeak = std::max(windowPeak, value);
                    // Only complete windows count, so a last partial window adds to neither
                    // loudSeconds nor peakDbfs.
                    if (++windowSamples == window) {
                        // -35 dBFS is a peak of about 0.0178, and a peak of 0.5 is about -6 dBFS.
                        // Silent windows (peak 0) skip log10, which would give minus infinity.
                        if (windowPeak > 0 && 20 * std::log10(windowPeak) > -35)
                            info.loudSeconds += 0.1;
                        if (windowPeak > 0)
                            info.peakDbfs = std::max(info.peakDbfs, 20 * std::log10(windowPeak));
                        windowPeak = 0;
                        windowSamples = 0;
                    }
                }
                // samples counts every decoded sample, including those in partial windows, so the
                // duration covers them too.
                samples += frame->nb_samples;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (avcodec_send_packet(codec, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        // Sending a null packet flushes the decoder, so its buffered frames are drained as well.
        avcodec_send_packet(codec, nullptr);
        drain();
        // For an unknown rate (0), seconds stays 0.
        if (info.sampleRate > 0)
            info.seconds = double(samples) / info.sampleRate;
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return info;
}

} // namespace kelvo::test
