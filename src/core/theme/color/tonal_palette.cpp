/*
 * Holds a hue, brought into [0, 360), and a chroma, and asks Hct for the sRGB colour of that pair
 * at each requested tone.
 */
#include "core/theme/color/tonal_palette.h"

#include "core/theme/color/cam16.h"
#include "core/theme/color/hct.h"

namespace kelvo::color {

TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(sanitizeDegrees(hue))
    , m_chroma(chroma)
{
}

QRgb TonalPalette::tone(double tone) const
{
    return Hct::from(m_hue, m_chroma, tone).toRgb();
}

} // namespace kelvo::color
