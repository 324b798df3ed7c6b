#include "core/theme/color/hct.h"

#include "core/theme/color/cam16.h"
#include "core/theme/color/color_space.h"

#include <cmath>
#include <optional>

namespace kelvo::color {

namespace {

constexpr int kSearchSteps = 48;
constexpr double kGamutSlack = 1e-4; // linear channels are on 0..100

bool inGamut(const Vec3 &linear)
{
    for (double v : linear) {
        if (!(v >= -kGamutSlack && v <= 100.0 + kGamutSlack))
            return false;
    }
    return true;
}

// The linear sRGB of the colour with this hue and chroma whose luminance is y, found by
// bisection on CAM16 lightness J (luminance rises with J along a line of fixed hue and chroma).
// No value when the model has no colour there; the result may lie outside sRGB.
std::optional<Vec3> linearRgbAtLuminance(double hue, double chroma, double y)
{
    double low = 0.0;
    double high = 150.0; // above J = 100: bright chromatic colours can out-light white
    for (int i = 0; i < kSearchSteps; ++i) {
        const double mid = (low + high) / 2.0;
        const std::optional<Vec3> xyz = Cam16::xyzFromJch(mid, chroma, hue);
        if (!xyz || (*xyz)[1] > y) {
            high = mid;
        } else {
            low = mid;
        }
    }
    const std::optional<Vec3> xyz = Cam16::xyzFromJch(low, chroma, hue);
    if (!xyz || std::abs((*xyz)[1] - y) > 0.01 * std::max(1.0, y))
        return std::nullopt;
    return linearRgbFromXyz(*xyz);
}

// The colour of this hue and tone with the requested chroma, or with the largest chroma sRGB
// has at that hue and tone when the request exceeds it (bisection on chroma).
QRgb solve(double hue, double chroma, double tone)
{
    if (chroma < 1e-4 || tone < 1e-4 || tone > 100.0 - 1e-4)
        return rgbFromLstar(tone);
    hue = sanitizeDegrees(hue);
    const double y = yFromLstar(tone);

    auto candidate = [&](double c) -> std::optional<Vec3> {
        std::optional<Vec3> linear = linearRgbAtLuminance(hue, c, y);
        if (linear && inGamut(*linear))
            return linear;
        return std::nullopt;
    };

    if (const std::optional<Vec3> exact = candidate(chroma))
        return rgbFromLinearRgb(*exact);

    double low = 0.0;
    double high = chroma;
    Vec3 best{y, y, y};
    for (int i = 0; i < kSearchSteps; ++i) {
        const double mid = (low + high) / 2.0;
        if (const std::optional<Vec3> linear = candidate(mid)) {
            best = *linear;
            low = mid;
        } else {
            high = mid;
        }
    }
    return rgbFromLinearRgb(best);
}

} // namespace

Hct::Hct(QRgb rgb)
    : m_rgb(qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb)))
{
    const Cam16 cam = Cam16::fromRgb(m_rgb);
    m_hue = cam.hue;
    m_chroma = cam.chroma;
    m_tone = lstarFromRgb(m_rgb);
}

Hct Hct::fromRgb(QRgb rgb)
{
    return Hct(rgb);
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return Hct(solve(hue, chroma, tone));
}

} // namespace kelvo::color
