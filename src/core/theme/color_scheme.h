#pragma once

#include "core/theme/brightness.h"

#include <QColor>
#include <QList>
#include <QRgb>

namespace kelvo {

// The colour roles of a Material Design 3 colour scheme. Every "onX" colour is the content
// colour (text, icons) that reads on the "X" colour.
struct ColorScheme
{
    Brightness brightness = Brightness::Light;

    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;
    QColor outline, outlineVariant;
    QColor shadow, scrim;

    // The scheme of the "tonal spot" variant for a seed colour: primary keeps the seed's hue
    // at a moderate chroma, secondary is muted, tertiary is the hue turned by 60 degrees,
    // neutrals are near-grey with a trace of the hue, and error is a fixed red.
    static ColorScheme fromSeed(QRgb seed, Brightness brightness);

    // Every role by name ("primary", "onPrimary", ...), in declaration order.
    struct Role
    {
        const char *name;
        QColor ColorScheme::*color;
    };
    static const QList<Role> &roles();

    bool operator==(const ColorScheme &) const = default;
};

} // namespace kelvo
