#pragma once

#include "platform/audio/input_device.h"

#include <optional>

namespace kelvo {

enum class AudioEncoder {
    AacLc,     // AAC-LC in an MP4 (.m4a) file
    Pcm16bits, // signed 16-bit little-endian samples, interleaved
};

// How the recorder captures and encodes. The defaults are the task recording's settings.
struct RecordConfig
{
    AudioEncoder encoder = AudioEncoder::AacLc;
    int bitRate = 128000;
    int sampleRate = 44100;
    int numChannels = 1;
    // None records from the system's default input.
    std::optional<InputDevice> device;
    // Signal processing the platform might add. This recorder never applies any; a request
    // for one is refused with an error rather than silently ignored.
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;
};

} // namespace kelvo
