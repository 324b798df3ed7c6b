/*
 * Builds a Material-style colour scheme from one seed colour. The seed's hue feeds six tonal
 * palettes, and a fixed table maps each role to one palette and to a tone for each brightness.
 * fromSeed walks that table and writes each resulting colour through a member pointer; roles()
 * exposes the same table's names and member pointers. Order matters in two places: Source values
 * index the palette array, and the table's order becomes the order of roles().
 */
#include "core/theme/color_scheme.h"

#include "core/theme/color/hct.h"
#include "core/theme/color/tonal_palette.h"

#include <array>

namespace kelvo {

namespace {

using color::Hct;
using color::TonalPalette;

// fromSeed casts these enumerators to int to index its palette array, so their order must match
// that array's order.
enum class Source { Primary, Secondary, Tertiary, Neutral, NeutralVariant, Error };

// A role of the scheme: the palette it takes its colour from and the tone in each brightness.
struct RoleTone
{
    const char *name;
    QColor ColorScheme::*color;
    Source source;
    double light;
    double dark;
};

// Stringizing the field name keeps each role's name and member pointer in step; a misspelt name
// fails to compile.
#define KELVO_ROLE(name) #name, &ColorScheme::name

// The standard tones of the Material Design 3 roles (at standard contrast).
const std::array kRoleTones{
    RoleTone{KELVO_ROLE(primary), Source::Primary, 40, 80},
    RoleTone{KELVO_ROLE(onPrimary), Source::Primary, 100, 20},
    RoleTone{KELVO_ROLE(primaryContainer), Source::Primary, 90, 30},
    RoleTone{KELVO_ROLE(onPrimaryContainer), Source::Primary, 10, 90},
    RoleTone{KELVO_ROLE(primaryFixed), Source::Primary, 90, 90},
    RoleTone{KELVO_ROLE(primaryFixedDim), Source::Primary, 80, 80},
    RoleTone{KELVO_ROLE(onPrimaryFixed), Source::Primary, 10, 10},
    RoleTone{KELVO_ROLE(onPrimaryFixedVariant), Source::Primary, 30, 30},
    RoleTone{KELVO_ROLE(secondary), Source::Secondary, 40, 80},
    RoleTone{KELVO_ROLE(onSecondary), Source::Secondary, 100, 20},
    RoleTone{KELVO_ROLE(secondaryContainer), Source::Secondary, 90, 30},
    RoleTone{KELVO_ROLE(onSecondaryContainer), Source::Secondary, 10, 90},
    RoleTone{KELVO_ROLE(secondaryFixed), Source::Secondary, 90, 90},
    RoleTone{KELVO_ROLE(secondaryFixedDim), Source::Secondary, 80, 80},
    RoleTone{KELVO_ROLE(onSecondaryFixed), Source::Secondary, 10, 10},
    RoleTone{KELVO_ROLE(onSecondaryFixedVariant), Source::Secondary, 30, 30},
    RoleTone{KELVO_ROLE(tertiary), Source::Tertiary, 40, 80},
    RoleTone{KELVO_ROLE(onTertiary), Source::Tertiary, 100, 20},
    RoleTone{KELVO_ROLE(tertiaryContainer), Source::Tertiary, 90, 30},
    RoleTone{KELVO_ROLE(onTertiaryContainer), Source::Tertiary, 10, 90},
    RoleTone{KELVO_ROLE(tertiaryFixed), Source::Tertiary, 90, 90},
    RoleTone{KELVO_ROLE(tertiaryFixedDim), Source::Tertiary, 80, 80},
    RoleTone{KELVO_ROLE(onTertiaryFixed), Source::Tertiary, 10, 10},
    RoleTone{KELVO_ROLE(onTertiaryFixedVariant), Source::Tertiary, 30, 30},
    RoleTone{KELVO_ROLE(error), Source::Error, 40, 80},
    RoleTone{KELVO_ROLE(onError), Source::Error, 100, 20},
    RoleTone{KELVO_ROLE(errorContainer), Source::Error, 90, 30},
    RoleTone{KELVO_ROLE(onErrorContainer), Source::Error, 10, 90},
    RoleTone{KELVO_ROLE(background), Source::Neutral, 98, 6},
    RoleTone{KELVO_ROLE(onBackground), Source::Neutral, 10, 90},
    RoleTone{KELVO_ROLE(surface), Source::Neutral, 98, 6},
    RoleTone{KELVO_ROLE(onSurface), Source::Neutral, 10, 90},
    RoleTone{KELVO_ROLE(surfaceVariant), Source::NeutralVariant, 90, 30},
    RoleTone{KELVO_ROLE(onSurfaceVariant), Source::NeutralVariant, 30, 80},
    RoleTone{KELVO_ROLE(surfaceDim), Source::Neutral, 87, 6},
    RoleTone{KELVO_ROLE(surfaceBright), Source::Neutral, 98, 24},
    RoleTone{KELVO_ROLE(surfaceContainerLowest), Source::Neutral, 100, 4},
    RoleTone{KELVO_ROLE(surfaceContainerLow), Source::Neutral, 96, 10},
    RoleTone{KELVO_ROLE(surfaceContainer), Source::Neutral, 94, 12},
    RoleTone{KELVO_ROLE(surfaceContainerHigh), Source::Neutral, 92, 17},
    RoleTone{KELVO_ROLE(surfaceContainerHighest), Source::Neutral, 90, 22},
    RoleTone{KELVO_ROLE(inverseSurface), Source::Neutral, 20, 90},
    RoleTone{KELVO_ROLE(onInverseSurface), Source::Neutral, 95, 20},
    RoleTone{KELVO_ROLE(inversePrimary), Source::Primary, 80, 40},
    RoleTone{KELVO_ROLE(surfaceTint), Source::Primary, 40, 80},
    RoleTone{KELVO_ROLE(outline), Source::NeutralVariant, 50, 60},
    RoleTone{KELVO_ROLE(outlineVariant), Source::NeutralVariant, 80, 30},
    RoleTone{KELVO_ROLE(shadow), Source::Neutral, 0, 0},
    RoleTone{KELVO_ROLE(scrim), Source::Neutral, 0, 0},
};

#undef KELVO_ROLE

} // namespace

ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness)
{
    const Hct source = Hct::fromRgb(seed);
    // Only the seed's hue is used; its chroma and tone play no part. The tertiary hue + 60 may
    // pass 360, and TonalPalette brings it back into range, so 330 becomes 30.
    const double hue = source.hue();
    // Tonal spot: chroma per palette, tertiary a sixth of the hue circle on.
    const std::array palettes{
        TonalPalette(hue, 36.0),        // primary
        TonalPalette(hue, 16.0),        // secondary
        TonalPalette(hue + 60.0, 24.0), // tertiary
        TonalPalette(hue, 6.0),         // neutral
        TonalPalette(hue, 8.0),         // neutral variant
        TonalPalette(25.0, 84.0),       // error
    };

    ColorScheme scheme;
    scheme.brightness = brightness;
    for (const RoleTone &role : kRoleTones) {
        // Any brightness other than Dark takes the light tone.
        const double tone = brightness == Brightness::Dark ? role.dark : role.light;
        // Tones 0 and 100 give pure black and white whatever the palette's chroma, so shadow,
        // scrim and light onPrimary carry no hue.
        scheme.*role.color = QColor::fromRgb(palettes[static_cast<int>(role.source)].tone(tone));
    }
    return scheme;
}

const QList<ColorScheme::Role> &ColorScheme::roles()
{
    // The list is built once, on the first call, from kRoleTones, so it follows the table's order.
    static const QList<Role> all = [] {
        QList<Role> list;
        for (const RoleTone &role : kRoleTones)
            list.append(Role{role.name, role.color});
        return list;
    }();
    return all;
}

} // namespace kelvo
