/*
 * Converts between 8-bit sRGB, linear sRGB, CIE XYZ and CIE L*, all scaled so that white has Y =
 * 100. A colour goes from its 8-bit channels through the sRGB transfer curve to a linear vector,
 * then through the fixed sRGB matrix to XYZ, whose Y feeds the L* curve. The reverse path runs the
 * same steps backwards, using a matrix inverse that is built once on first use. The only state is
 * two function-local statics.
 */
#include "core/theme/color/color_space.h"

#include <algorithm>
#include <cmath>

namespace kelvo::color {

namespace {

// sRGB primaries and D65 white (IEC 61966-2-1), scaled so that white has Y = 100.
constexpr Mat3 kSrgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

// CIE constants of the L* curve.
constexpr double kEpsilon = 216.0 / 24389.0;
// labF and labInvF switch branches at kEpsilon, and the branches meet there (kKappa · kEpsilon =
// 8, so both give 24/116 = 6/29), so the curve has no jump.
constexpr double kKappa = 24389.0 / 27.0;

double labF(double t)
{
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double labInvF(double ft)
{
    const double ft3 = ft * ft * ft;
    return ft3 > kEpsilon ? ft3 : (116.0 * ft - 16.0) / kKappa;
}

} // namespace

Vec3 multiply(const Mat3 &m, const Vec3 &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3 inverse(const Mat3 &m)
{
    // Adjugate over determinant; the matrices here are well conditioned.
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    // The determinant is expanded along the first row, reusing the first-row cofactors, which also
    // form the first column of the result.
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    const double s = 1.0 / det;
    return {{
        {c00 * s, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * s, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * s},
        {c01 * s, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * s, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * s},
        {c02 * s, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * s, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * s},
    }};
}

double linearized(int channel)
{
    const double v = channel / 255.0;
    // Channel 255 gives v = 1 and linear 100; channel 0 gives 0.
    const double linear = v <= 0.040449936 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    return linear * 100.0;
}

int delinearized(double linear)
{
    const double v = linear / 100.0;
    const double encoded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    // Rounding comes before the clamp, so out-of-range input such as linear 120, or any negative
    // value, lands on 255 or 0.
    return std::clamp(static_cast<int>(std::lround(encoded * 255.0)), 0, 255);
}

Vec3 linearRgbFromRgb(QRgb rgb)
{
    return {linearized(qRed(rgb)), linearized(qGreen(rgb)), linearized(qBlue(rgb))};
}

QRgb rgbFromLinearRgb(const Vec3 &linear)
{
    return qRgb(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

const Vec3 &whitePointD65()
{
    static const Vec3 white{95.047, 100.0, 108.883};
    return white;
}

Vec3 xyzFromLinearRgb(const Vec3 &linear)
{
    return multiply(kSrgbToXyz, linear);
}

Vec3 linearRgbFromXyz(const Vec3 &xyz)
{
    // Built on the first call and reused afterwards.
    static const Mat3 xyzToSrgb = inverse(kSrgbToXyz);
    return multiply(xyzToSrgb, xyz);
}

double lstarFromY(double y)
{
    // Y = 18.42 gives an L* of about 50, and Y = 100 gives 100.
    return 116.0 * labF(y / 100.0) - 16.0;
}

double yFromLstar(double lstar)
{
    return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

double lstarFromRgb(QRgb rgb)
{
    return lstarFromY(xyzFromLinearRgb(linearRgbFromRgb(rgb))[1]);
}

QRgb rgbFromLstar(double lstar)
{
    // The Y row of the sRGB matrix sums to one, so a grey's linear channels all equal its Y.
    const double y = yFromLstar(lstar);
    return rgbFromLinearRgb({y, y, y});
}

} // namespace kelvo::color
