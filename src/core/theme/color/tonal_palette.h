#pragma once

#include <QRgb>

namespace kelvo::color {

// One hue and chroma at every tone: tone 0 is black, 100 white, and every tone between holds
// the requested chroma where sRGB allows it.
class TonalPalette
{
public:
    TonalPalette(double hue, double chroma);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    QRgb tone(double tone) const;

private:
    double m_hue;
    double m_chroma;
};

} // namespace kelvo::color
