#pragma once

#include "platform/audio/linux/ffmpeg_codecs.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QByteArrayView>

extern "C" {
#include <libavutil/samplefmt.h>
}

struct AVAudioFifo;
struct SwrContext;

namespace kelvo {

// Converts captured PCM (any rate, channel count and Qt sample format) to the rate, channel
// count and FFmpeg sample format a consumer needs, collecting the result in a FIFO.
// Throws AudioError when FFmpeg cannot set the conversion up.
class PcmConverter final : public PcmConversion
{
public:
    PcmConverter(const QAudioFormat &input, int outputRate, int outputChannels, AVSampleFormat outputFormat);
    ~PcmConverter() override;
    PcmConverter(const PcmConverter &) = delete;
    PcmConverter &operator=(const PcmConverter &) = delete;

    // Converts whole input frames; a trailing partial frame is kept for the next call.
    void push(QByteArrayView pcm) override;
    // Converts what the resampler still holds (at the end of a recording).
    void flush() override;

    AVAudioFifo *fifo() const { return m_fifo; }
    // All converted samples as bytes (packed output formats only).
    QByteArray takeAll() override;

private:
    void convert(const uint8_t *input, int frames);

    SwrContext *m_swr = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    int m_inputFrameBytes = 0;
    int m_inputRate = 0;
    int m_outputRate = 0;
    int m_outputChannels = 0;
    AVSampleFormat m_outputFormat = AV_SAMPLE_FMT_NONE;
    QByteArray m_partialFrame;
};

} // namespace kelvo
