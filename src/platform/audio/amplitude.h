#pragma once

#include <QMetaType>

namespace kelvo {

// A level reading of the recorder, in dBFS (0 is full scale). `current` is the level of the most
// recent captured buffer, `max` the highest level of the current recording.
struct Amplitude
{
    double current = kSilence;
    double max = kSilence;

    // The level reported for digital silence and before any sound was captured.
    static constexpr double kSilence = -160.0;

    friend bool operator==(const Amplitude &, const Amplitude &) = default;
};

} // namespace kelvo

Q_DECLARE_METATYPE(kelvo::Amplitude)
