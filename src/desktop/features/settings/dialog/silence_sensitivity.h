#pragma once

#include <QString>

namespace kelvo {

// The word the microphone settings show for a silence threshold t (dB): "High" below −40,
// "Low" above −20, "Medium" from −40 to −20 and for a value that is not a number.
QString silenceSensitivityWord(double threshold);

// A threshold as the slider shows it: one decimal and " dB" ("-30.0 dB").
QString silenceThresholdText(double threshold);

} // namespace kelvo
