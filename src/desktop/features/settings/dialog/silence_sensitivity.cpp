/*
 * Turns a silence threshold in dB into the sensitivity word and the slider text that the
 * microphone settings show.
 */
#include "desktop/features/settings/dialog/silence_sensitivity.h"

#include <cmath>

namespace kelvo {

QString silenceSensitivityWord(double threshold)
{
    if (std::isnan(threshold))
        return QStringLiteral("Medium");
    // The bounds themselves are Medium: −45 gives High, −40 and −20 give Medium, and −10 gives
    // Low.
    if (threshold < -40)
        return QStringLiteral("High");
    if (threshold > -20)
        return QStringLiteral("Low");
    return QStringLiteral("Medium");
}

QString silenceThresholdText(double threshold)
{
    // For example, −12.34 becomes "-12.3 dB".
    return QString::number(threshold, 'f', 1) + QStringLiteral(" dB");
}

} // namespace kelvo
