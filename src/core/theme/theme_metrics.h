#pragma once

#include <QFont>

namespace kelvo {

// A text style in logical pixels; weight on the 100..900 scale.
struct TextStyle
{
    int pixelSize = 14;
    int weight = 400;
    double letterSpacing = 0.0; // pixels, added between characters
    int lineHeight = 20;

    // `base` with this style's size, weight and spacing (its family is kept).
    QFont font(QFont base = QFont()) const;

    bool operator==(const TextStyle &) const = default;
};

struct TopBarMetrics
{
    int height = 64;
    int elevation = 0;
    int scrolledUnderElevation = 0; // no shadow when content scrolls under it
    bool centerTitle = false;
    // The large title of the type scale (22/28) made bold and slightly tighter.
    TextStyle title{22, 700, -0.3, 28};

    bool operator==(const TopBarMetrics &) const = default;
};

struct CardMetrics
{
    int elevation = 0;
    int margin = 0;
    int cornerRadius = 16;
    int borderWidth = 1;
    double borderOpacity = 0.6; // of the outline-variant colour

    bool operator==(const CardMetrics &) const = default;
};

struct ButtonMetrics
{
    int minimumWidth = 0;
    int minimumHeight = 52;
    int cornerRadius = 14;
    int horizontalPadding = 24;
    int borderWidth = 1; // the outline of an outlined button; a filled one draws it in its fill
    // The label style of the type scale (0.1 px spacing) at 16 px, weight 600.
    TextStyle label{16, 600, 0.1, 20};

    bool operator==(const ButtonMetrics &) const = default;
};

struct DividerMetrics
{
    double opacity = 0.6; // of the outline-variant colour
    int space = 1;        // the room a divider takes across its line
    int thickness = 1;

    bool operator==(const DividerMetrics &) const = default;
};

// Every size, radius, weight and opacity of the themed components. The same for both
// brightnesses: only colours differ between the light and the dark theme.
struct ThemeMetrics
{
    TopBarMetrics topBar;
    CardMetrics card;
    ButtonMetrics filledButton;
    ButtonMetrics outlinedButton;
    DividerMetrics divider;

    // Content colours of disabled controls and the fills of state layers, as opacities.
    double disabledContentOpacity = 0.38;
    double disabledContainerOpacity = 0.12;
    double hoverStateOpacity = 0.08;
    double pressedStateOpacity = 0.10;

    bool operator==(const ThemeMetrics &) const = default;
};

} // namespace kelvo
