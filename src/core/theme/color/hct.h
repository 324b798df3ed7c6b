#pragma once

#include <QRgb>

namespace kelvo::color {

// A colour by hue, chroma and tone: hue and chroma of CAM16 (standard viewing conditions),
// tone = CIE L*. Always an sRGB colour: asking for more chroma than sRGB holds at that hue and
// tone gives the most chromatic colour there is.
class Hct
{
public:
    static Hct fromRgb(QRgb rgb);
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    QRgb toRgb() const { return m_rgb; }

private:
    explicit Hct(QRgb rgb);

    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
    QRgb m_rgb = 0;
};

} // namespace kelvo::color
