/*
 * Measures the peak of a PCM buffer. peakFraction reads each whole sample with memcpy, so
 * alignment does not matter and a trailing partial sample is ignored, and keeps the largest
 * magnitude as a fraction of full scale. peakLevelDbfs picks that conversion by sample format and
 * turns the peak into dBFS.
 */
#include "platform/audio/linux/pcm_level.h"

#include "platform/audio/amplitude.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kelvo {

namespace {

// Largest absolute sample value as a fraction of full scale.
template<typename Sample, typename ToFraction>
double peakFraction(QByteArrayView pcm, ToFraction toFraction)
{
    const qsizetype count = pcm.size() / qsizetype(sizeof(Sample));
    double peak = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        Sample sample;
        std::memcpy(&sample, pcm.data() + i * qsizetype(sizeof(Sample)), sizeof(Sample));
        peak = std::max(peak, std::abs(toFraction(sample)));
    }
    return peak;
}

} // namespace

double peakLevelDbfs(QByteArrayView pcm, QAudioFormat::SampleFormat format)
{
    double peak = 0.0;
    switch (format) {
    case QAudioFormat::UInt8:
        // Unsigned 8-bit is centred on 128: 128 reads as 0, and 0 reads as -1.0, a full-scale
        // peak.
        peak = peakFraction<std::uint8_t>(pcm, [](std::uint8_t s) { return (double(s) - 128.0) / 128.0; });
        break;
    case QAudioFormat::Int16:
        peak = peakFraction<std::int16_t>(pcm, [](std::int16_t s) { return double(s) / 32768.0; });
        break;
    case QAudioFormat::Int32:
        peak = peakFraction<std::int32_t>(pcm, [](std::int32_t s) { return double(s) / 2147483648.0; });
        break;
    case QAudioFormat::Float:
        // NaN and infinite samples count as zero rather than taking over the peak.
        peak = peakFraction<float>(pcm, [](float s) { return std::isfinite(s) ? double(s) : 0.0; });
        break;
    default:
        break;
    }
    // An unknown format, an empty buffer or all-zero samples give silence.
    if (peak <= 0.0)
        return Amplitude::kSilence;
    // Example: a peak of 0.5 gives 20·log10(0.5) ≈ -6.02 dBFS. A peak of 1e-9 would be -180 and is
    // clamped to -160. Int16 -32768 reads as exactly 1.0, giving 0.
    return std::clamp(20.0 * std::log10(peak), Amplitude::kSilence, 0.0);
}

} // namespace kelvo
