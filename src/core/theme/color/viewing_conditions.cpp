/*
 * Derives the CAM16 viewing-condition constants from a white point, adapting luminance, background
 * lightness and surround, and holds the CAT16 matrix with its inverse. make runs in a fixed order:
 * cone response of the white, surround factors, adaptation gains, luminance adaptation, background
 * induction, then the achromatic response of the white. Each step uses values set by the steps
 * before it. standard() computes its conditions once, on first use.
 */
#include "core/theme/color/viewing_conditions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvo::color {

namespace {

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

const Mat3 &cat16()
{
    static const Mat3 m{{
        {0.401288, 0.650173, -0.051461},
        {-0.250268, 1.204414, 0.045854},
        {-0.002079, 0.048952, 0.953127},
    }};
    return m;
}

const Mat3 &cat16Inverse()
{
    static const Mat3 m = inverse(cat16());
    return m;
}

ViewingConditions ViewingConditions::make(const Vec3 &whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround, bool discounting)
{
    ViewingConditions vc;
    const double la = adaptingLuminance;
    // A pure black background would make the model degenerate; keep a trace of light.
    const double bgLstar = std::max(0.1, backgroundLstar);

    const Vec3 rgbW = multiply(cat16(), whitePoint);
    // Surround 2 gives f = 1.0, so c = 0.69 and nc = 1.0; surround 0 gives f = 0.8 and c = 0.525.
    const double f = 0.8 + surround / 10.0;
    vc.c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    vc.nc = f;

    double d = discounting ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-la - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    for (int i = 0; i < 3; ++i)
        vc.rgbD[i] = d * (whitePoint[1] / rgbW[i]) + 1.0 - d;

    const double k = 1.0 / (5.0 * la + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.fl = k4 * la + 0.1 * k4F * k4F * std::cbrt(5.0 * la);
    vc.flRoot = std::pow(vc.fl, 0.25);

    // For the standard conditions, Y at L* 50 is about 18.42, so n is about 0.184 and z is about
    // 1.91.
    vc.n = yFromLstar(bgLstar) / whitePoint[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;

    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(vc.fl * vc.rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
    return vc;
}

const ViewingConditions &ViewingConditions::standard()
{
    static const ViewingConditions vc =
        make(whitePointD65(), 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return vc;
}

} // namespace kelvo::color
