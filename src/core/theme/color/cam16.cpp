/*
 * Converts colours into CAM16 appearance correlates and back, under the given viewing conditions.
 * fromXyz maps XYZ to cone responses with the CAT16 matrix, scales them by the adaptation factors
 * in rgbD and compresses them, keeping their sign. From those it derives hue, lightness J,
 * brightness Q, chroma, colourfulness and saturation. xyzFromJch reverses these steps from J,
 * chroma and hue, and returns none when no real colour matches.
 */
#include "core/theme/color/cam16.h"

#include <cmath>
#include <numbers>

namespace kelvo::color {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

double eccentricity(double hueRadians)
{
    return 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
}

// (1.64 - 0.29^n)^0.73: the background's share in the chroma correlate.
double chromaBackgroundFactor(const ViewingConditions &vc)
{
    return std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
}

} // namespace

double sanitizeDegrees(double degrees)
{
    // fmod keeps the sign of its input, so negatives are shifted up. For example, -30 becomes 330
    // and 725 becomes 5.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

Cam16 Cam16::fromXyz(const Vec3 &xyz, const ViewingConditions &vc)
{
    const Vec3 cone = multiply(cat16(), xyz);
    Vec3 adapted{};
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * cone[i];
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        // copysign gives a negative cone response a negative adapted value of the same size.
        adapted[i] = std::copysign(400.0 * af / (af + 27.13), d);
    }
    const auto [ra, ga, ba] = adapted;

    const double a = (11.0 * ra - 12.0 * ga + ba) / 11.0;  // red-green opponent
    const double b = (ra + ga - 2.0 * ba) / 9.0;           // yellow-blue opponent
    const double u = (20.0 * ra + 20.0 * ga + 21.0 * ba) / 20.0;
    const double p2 = (40.0 * ra + 20.0 * ga + ba) / 20.0;

    Cam16 cam;
    // atan2 covers the full circle, and the result is normalized into [0, 360).
    cam.hue = sanitizeDegrees(std::atan2(b, a) * kDegrees);
    const double ac = p2 * vc.nbb;
    cam.j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    cam.q = (4.0 / vc.c) * std::sqrt(cam.j / 100.0) * (vc.aw + 4.0) * vc.flRoot;

    const double huePrime = cam.hue < 20.14 ? cam.hue + 360.0 : cam.hue;
    const double p1 = (50000.0 / 13.0) * eccentricity(huePrime / kDegrees) * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * chromaBackgroundFactor(vc);
    cam.chroma = alpha * std::sqrt(cam.j / 100.0);
    cam.m = cam.chroma * vc.flRoot;
    cam.s = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
    return cam;
}

Cam16 Cam16::fromRgb(QRgb rgb, const ViewingConditions &vc)
{
    return fromXyz(xyzFromLinearRgb(linearRgbFromRgb(rgb)), vc);
}

std::optional<Vec3> Cam16::xyzFromJch(double j, double chroma, double hue, const ViewingConditions &vc)
{
    // J at or below zero is black. Returning early also avoids dividing by sqrt(0) on the next
    // line.
    if (j <= 0)
        return Vec3{0, 0, 0};
    // Zero chroma gives alpha 0 directly, so t below is 0 and the colour is grey.
    const double alpha = chroma == 0 ? 0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / chromaBackgroundFactor(vc), 1.0 / 0.9);
    const double hueRadians = hue / kDegrees;

    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / (vc.c * vc.z));
    const double p1 = eccentricity(hueRadians) * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);

    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 adapted{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                       (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};

    Vec3 cone{};
    for (int i = 0; i < 3; ++i) {
        const double r = std::abs(adapted[i]);
        // The forward compression 400·af/(af + 27.13) stays below 400 in magnitude, so a response
        // of 400 or more, or a non-finite one, has no preimage. The JCh triple is then out of
        // range.
        if (r >= 400.0 || !std::isfinite(r))
            return std::nullopt;
        const double base = 27.13 * r / (400.0 - r);
        // This inverts the compression, then undoes the rgbD scaling.
        cone[i] = std::copysign(100.0 / vc.fl * std::pow(base, 1.0 / 0.42), adapted[i]) / vc.rgbD[i];
    }
    return multiply(cat16Inverse(), cone);
}

} // namespace kelvo::color
