#pragma once

#include "core/theme/brightness.h"
#include "core/theme/color_scheme.h"
#include "core/theme/theme_metrics.h"

#include <QColor>
#include <QPalette>
#include <QRgb>
#include <QString>

namespace kelvo {

// The one colour the whole scheme is generated from: an amber.
inline constexpr QRgb kThemeSeedColor = 0xFFD99A1E;

// The colours of the themed components, taken from the scheme.
struct ThemeComponentColors
{
    QColor screenBackground;   // surface
    QColor topBarBackground;   // surface
    QColor topBarForeground;   // on-surface (title, icons)
    QColor card;               // low surface container
    QColor cardBorder;         // outline-variant at the card's border opacity
    QColor divider;            // outline-variant at the divider's opacity
    QColor filledButton;       // primary
    QColor onFilledButton;     // on-primary
    QColor outlinedButtonLabel;  // primary
    QColor outlinedButtonBorder; // outline

    bool operator==(const ThemeComponentColors &) const = default;
};

// The look of every screen for one brightness: the Material Design 3 colour scheme, the
// widget palette made from it, the component metrics and colours, and the style sheet that
// applies them (selectors in core/theme/theme_kind.h).
struct AppTheme
{
    Brightness brightness = Brightness::Light;
    ColorScheme colors;
    ThemeMetrics metrics;
    ThemeComponentColors components;
    QPalette palette;
    QString styleSheet;

    QFont topBarTitleFont(const QFont &base = QFont()) const { return metrics.topBar.title.font(base); }
    QFont buttonLabelFont(const QFont &base = QFont()) const { return metrics.filledButton.label.font(base); }
};

// The theme for a brightness, generated from kThemeSeedColor. Pure: the same brightness always
// gives the same theme.
AppTheme buildAppTheme(Brightness brightness);

} // namespace kelvo
