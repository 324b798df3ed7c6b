#pragma once

#include "core/theme/color/color_space.h"
#include "core/theme/color/viewing_conditions.h"

#include <optional>

namespace kelvo::color {

// A colour's appearance in the CAM16 model: lightness J, chroma C and hue angle h (degrees),
// with brightness Q, colourfulness M and saturation s, under given viewing conditions.
struct Cam16
{
    double hue = 0;
    double chroma = 0;
    double j = 0;
    double q = 0;
    double m = 0;
    double s = 0;

    static Cam16 fromXyz(const Vec3 &xyz, const ViewingConditions &vc = ViewingConditions::standard());
    static Cam16 fromRgb(QRgb rgb, const ViewingConditions &vc = ViewingConditions::standard());

    // XYZ of the colour with lightness j, chroma and hue; no value where the model has none
    // (a cone response beyond its saturation).
    static std::optional<Vec3> xyzFromJch(double j, double chroma, double hue,
                                          const ViewingConditions &vc = ViewingConditions::standard());
};

// Hue in degrees brought into [0, 360).
double sanitizeDegrees(double degrees);

} // namespace kelvo::color
