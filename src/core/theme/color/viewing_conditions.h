#pragma once

#include "core/theme/color/color_space.h"

namespace kelvo::color {

// The surround in which CAM16 judges a colour, with every value the model derives from it.
// The default is an average surround with a mid-grey background under a dim light.
struct ViewingConditions
{
    // whitePoint: XYZ of the adopted white; adaptingLuminance in cd/m²; backgroundLstar: the
    // L* of the background; surround: 0 dark, 1 dim, 2 average; discounting: whether the
    // eye fully discounts the illuminant.
    static ViewingConditions make(const Vec3 &whitePoint, double adaptingLuminance, double backgroundLstar,
                                  double surround, bool discounting);

    // D65 white, 200/π · Y(L* 50)/100 cd/m², L* 50 background, average surround.
    static const ViewingConditions &standard();

    double n = 0;   // background induction: Yb / Yw
    double aw = 0;  // achromatic response of the white
    double nbb = 0; // brightness induction
    double ncb = 0; // chromatic induction
    double c = 0;   // impact of the surround
    double nc = 0;  // chromatic induction factor of the surround
    Vec3 rgbD{};    // degree-of-adaptation gains per cone response
    double fl = 0;  // luminance-level adaptation factor
    double flRoot = 0; // fl^0.25
    double z = 0;   // base exponent of lightness
};

// The CAT16 chromatic-adaptation matrix (XYZ -> sharpened cone responses) and its inverse.
const Mat3 &cat16();
const Mat3 &cat16Inverse();

} // namespace kelvo::color
