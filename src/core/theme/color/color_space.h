#pragma once

#include <QRgb>

#include <array>

namespace kelvo::color {

// A colour vector of three components: linear RGB on 0..100, or CIE XYZ with Y on 0..100.
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 multiply(const Mat3 &matrix, const Vec3 &vector);
Mat3 inverse(const Mat3 &matrix);

// sRGB transfer function: an 8-bit channel to its linear value on 0..100, and back
// (rounded and clamped to 0..255).
double linearized(int channel);
int delinearized(double linear);

Vec3 linearRgbFromRgb(QRgb rgb);
QRgb rgbFromLinearRgb(const Vec3 &linear); // opaque; channels are clamped

// The D65 reference white of sRGB, Y = 100.
const Vec3 &whitePointD65();

// Linear sRGB <-> CIE XYZ (both on 0..100).
Vec3 xyzFromLinearRgb(const Vec3 &linear);
Vec3 linearRgbFromXyz(const Vec3 &xyz);

// CIE L* (0..100) from relative luminance Y (0..100), and back.
double lstarFromY(double y);
double yFromLstar(double lstar);

double lstarFromRgb(QRgb rgb);
QRgb rgbFromLstar(double lstar); // the grey of that lightness

} // namespace kelvo::color
