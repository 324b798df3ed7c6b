/*
 * Converts captured bytes to a target rate, channel count and sample format with libswresample,
 * queuing output in an AVAudioFifo that the AAC writer reads frames from and takeAll empties at
 * once. push converts only whole input frames and carries a split frame's bytes in m_partialFrame
 * to the next call. flush passes no input, so the resampler emits what its delay still holds. Both
 * channel layouts are FFmpeg's defaults for their channel counts.
 */
#include "ffmpeg/pcm_converter.h"

#include "platform/audio/audio_error.h"
#include "ffmpeg/ffmpeg_support.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}


namespace kelvo {

PcmConverter::PcmConverter(const QAudioFormat &input, int outputRate, int outputChannels,
                           AVSampleFormat outputFormat)
    : m_inputFrameBytes(input.bytesPerFrame())
    , m_inputRate(input.sampleRate())
    , m_outputRate(outputRate)
    , m_outputChannels(outputChannels)
    , m_outputFormat(outputFormat)
{
    const AVSampleFormat inputFormat = ffmpegSampleFormat(input.sampleFormat());
    // push divides by the frame size, so a zero size is stopped here along with an unknown format
    // or rate.
    if (inputFormat == AV_SAMPLE_FMT_NONE || m_inputFrameBytes <= 0 || m_inputRate <= 0)
        throw AudioError(QStringLiteral("The input device delivers an unsupported sample format"));

    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, input.channelCount());
    av_channel_layout_default(&outLayout, outputChannels);
    int result = swr_alloc_set_opts2(&m_swr, &outLayout, outputFormat, outputRate, &inLayout, inputFormat,
                                     m_inputRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (result >= 0)
        result = swr_init(m_swr);
    if (result < 0) {
        swr_free(&m_swr);
        throw AudioError(QStringLiteral("Could not set up the sample conversion: ") + ffmpegErrorText(result));
    }
    // Sized for one second of output at first; writes grow it as needed.
    m_fifo = av_audio_fifo_alloc(outputFormat, outputChannels, outputRate);
    if (!m_fifo) {
        swr_free(&m_swr);
        throw AudioError(QStringLiteral("Could not set up the sample conversion: out of memory"));
    }
}

PcmConverter::~PcmConverter()
{
    av_audio_fifo_free(m_fifo);
    swr_free(&m_swr);
}

void PcmConverter::push(QByteArrayView pcm)
{
    if (!m_partialFrame.isEmpty()) {
        // With 4-byte frames, 3 bytes held and a 10-byte chunk: 1 byte completes the held frame, 9
        // give 2 frames, and 1 byte is kept.
        const qsizetype missing = m_inputFrameBytes - m_partialFrame.size();
        const qsizetype taken = std::min(missing, pcm.size());
        m_partialFrame.append(pcm.first(taken));
        pcm = pcm.sliced(taken);
        if (m_partialFrame.size() < m_inputFrameBytes)
            return;
        convert(reinterpret_cast<const uint8_t *>(m_partialFrame.constData()), 1);
        m_partialFrame.clear();
    }
    const int frames = int(pcm.size() / m_inputFrameBytes);
    if (frames > 0)
        convert(reinterpret_cast<const uint8_t *>(pcm.data()), frames);
    m_partialFrame = pcm.sliced(qsizetype(frames) * m_inputFrameBytes).toByteArray();
}

void PcmConverter::flush()
{
    convert(nullptr, 0);
}

void PcmConverter::convert(const uint8_t *input, int frames)
{
    // Room for the buffered delay plus the new frames at the output rate, rounded up: 480 frames
    // from 48000 Hz to 16000 Hz with no delay gives 160.
    const int capacity = int(av_rescale_rnd(swr_get_delay(m_swr, m_inputRate) + frames, m_outputRate,
                                            m_inputRate, AV_ROUND_UP));
    if (capacity <= 0)
        return;
    uint8_t **output = nullptr;
    int result = av_samples_alloc_array_and_samples(&output, nullptr, m_outputChannels, capacity,
                                                    m_outputFormat, 0);
    if (result < 0)
        throw AudioError(QStringLiteral("Could not convert the captured sound: ") + ffmpegErrorText(result));
    // Input is packed, so one plane holds all channels; a null input flushes.
    const uint8_t *inputPlanes[] = {input};
    result = swr_convert(m_swr, output, capacity, input ? inputPlanes : nullptr, frames);
    // A short FIFO write is reported as out of memory once the buffer is freed.
    if (result > 0 && av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(output), result) < result)
        result = AVERROR(ENOMEM);
    av_freep(&output[0]);
    av_freep(&output);
    if (result < 0)
        throw AudioError(QStringLiteral("Could not convert the captured sound: ") + ffmpegErrorText(result));
}

QByteArray PcmConverter::takeAll()
{
    const int frames = av_audio_fifo_size(m_fifo);
    QByteArray bytes(qsizetype(frames) * m_outputChannels * av_get_bytes_per_sample(m_outputFormat),
                     Qt::Uninitialized);
    void *planes[] = {bytes.data()};
    av_audio_fifo_read(m_fifo, planes, frames);
    return bytes;
}

} // namespace kelvo
