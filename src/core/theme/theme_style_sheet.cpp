/*
 * Writes the application's Qt style sheet from a theme's colours, metrics and component colours.
 * Each widget kind gets a rule that selects on the dynamic property from theme_kind.h. Buttons get
 * a base rule with geometry, font and normal colours, plus hover, pressed and disabled rules that
 * change only colours. Rules are appended as text in a fixed order, and declarations keep their
 * list order.
 */
#include "core/theme/theme_style_sheet.h"

#include "core/theme/app_theme.h"
#include "core/theme/theme_color.h"
#include "core/theme/theme_kind.h"

#include <QList>

#include <utility>

namespace kelvo {

namespace {

using Declarations = QList<std::pair<QString, QString>>;

// Whole pixels only; for example, 16 becomes "16px".
QString px(int value)
{
    return QString::number(value) + QStringLiteral("px");
}

// selector("QPushButton", "filled", ":hover") gives QPushButton[kind="filled"]:hover; with the
// default state the selector ends at the bracket.
QString selector(const char *type, const char *kind, const char *state = "")
{
    return QStringLiteral("%1[%2=\"%3\"]%4")
        .arg(QLatin1String(type), QLatin1String(themekind::property), QLatin1String(kind), QLatin1String(state));
}

void addRule(QString &out, const QString &selectors, const Declarations &declarations)
{
    // Each declaration goes on its own indented line ending in a semicolon, and the block closes
    // with a brace and a newline.
    out += selectors + QStringLiteral(" {\n");
    for (const auto &[property, value] : declarations)
        out += QStringLiteral("    ") + property + QStringLiteral(": ") + value + QStringLiteral(";\n");
    out += QStringLiteral("}\n");
}

// The look of a button in one state: its fill, its label and its outline.
struct ButtonColors
{
    QColor fill;
    QColor label;
    QColor border;
};

struct ButtonStates
{
    ButtonColors normal;
    ButtonColors hover;
    ButtonColors pressed;
    ButtonColors disabled;
};

Declarations buttonColorDeclarations(const ButtonColors &colors)
{
    return {{"background-color", styleSheetColor(colors.fill)},
            {"color", styleSheetColor(colors.label)},
            {"border-color", styleSheetColor(colors.border)}};
}

void addButtonRules(QString &out, const char *kind, const ButtonMetrics &m, const ButtonStates &states)
{
    // The outline is always drawn (in the fill colour where a button has none of its own), so
    // that both kinds of button share one box: the content is the height less the outline.
    Declarations base{{"min-width", px(m.minimumWidth)},
                      {"min-height", px(m.minimumHeight - 2 * m.borderWidth)},
                      {"padding", QStringLiteral("0px %1").arg(px(m.horizontalPadding))},
                      {"margin", px(0)},
                      {"border-width", px(m.borderWidth)},
                      {"border-style", QStringLiteral("solid")},
                      {"border-radius", px(m.cornerRadius)},
                      {"font-size", px(m.label.pixelSize)},
                      {"font-weight", QString::number(m.label.weight)}};
    base += buttonColorDeclarations(states.normal);
    // The state rules below repeat only colours, so geometry and font come from this base rule.
    // With the default metrics, min-height is 52 - 2 = 50 px.
    addRule(out, selector("QPushButton", kind), base);
    addRule(out, selector("QPushButton", kind, ":hover"), buttonColorDeclarations(states.hover));
    addRule(out, selector("QPushButton", kind, ":pressed"), buttonColorDeclarations(states.pressed));
    addRule(out, selector("QPushButton", kind, ":disabled"), buttonColorDeclarations(states.disabled));
}

} // namespace

QString themeStyleSheet(const AppTheme &theme)
{
    const ColorScheme &c = theme.colors;
    const ThemeMetrics &m = theme.metrics;
    const ThemeComponentColors &k = theme.components;
    QString out;

    addRule(out, selector("QWidget", themekind::screen),
            {{"background-color", styleSheetColor(k.screenBackground)}});

    addRule(out, selector("QWidget", themekind::topBar),
            {{"background-color", styleSheetColor(k.topBarBackground)},
             {"color", styleSheetColor(k.topBarForeground)},
             {"border", QStringLiteral("none")},
             {"min-height", px(m.topBar.height)}});
    // qproperty-alignment sets the QLabel's alignment property from the style sheet; its value is
    // the quoted flag names.
    addRule(out, selector("QLabel", themekind::topBarTitle),
            {{"color", styleSheetColor(k.topBarForeground)},
             {"background", QStringLiteral("transparent")},
             {"font-size", px(m.topBar.title.pixelSize)},
             {"font-weight", QString::number(m.topBar.title.weight)},
             {"qproperty-alignment",
              m.topBar.centerTitle ? QStringLiteral("'AlignCenter'") : QStringLiteral("'AlignLeft | AlignVCenter'")}});

    addRule(out, selector("QWidget", themekind::card),
            {{"background-color", styleSheetColor(k.card)},
             {"border", QStringLiteral("%1 solid %2").arg(px(m.card.borderWidth), styleSheetColor(k.cardBorder))},
             {"border-radius", px(m.card.cornerRadius)},
             {"margin", px(m.card.margin)}});

    const double hover = m.hoverStateOpacity;
    const double pressed = m.pressedStateOpacity;
    // A disabled filled button uses onSurface for fill and label, at the container and content
    // opacities. The transparent border still takes its width, so the box stays the same size.
    const ButtonColors filledDisabled{withOpacity(c.onSurface, m.disabledContainerOpacity),
                                      withOpacity(c.onSurface, m.disabledContentOpacity), Qt::transparent};
    // Filled states draw the border in the fill colour. Hover and pressed lay the label colour
    // over the fill as one opaque colour, at 8% for hover with the defaults.
    addButtonRules(out, themekind::filledButton, m.filledButton,
                   {{k.filledButton, k.onFilledButton, k.filledButton},
                    {overlaid(k.filledButton, k.onFilledButton, hover), k.onFilledButton,
                     overlaid(k.filledButton, k.onFilledButton, hover)},
                    {overlaid(k.filledButton, k.onFilledButton, pressed), k.onFilledButton,
                     overlaid(k.filledButton, k.onFilledButton, pressed)},
                    filledDisabled});
    // Outlined states keep a transparent fill and tint it with the label colour at the state
    // opacity, alpha 20 for hover at 0.08. Only the disabled state changes the border.
    addButtonRules(out, themekind::outlinedButton, m.outlinedButton,
                   {{Qt::transparent, k.outlinedButtonLabel, k.outlinedButtonBorder},
                    {withOpacity(k.outlinedButtonLabel, hover), k.outlinedButtonLabel, k.outlinedButtonBorder},
                    {withOpacity(k.outlinedButtonLabel, pressed), k.outlinedButtonLabel, k.outlinedButtonBorder},
                    {Qt::transparent, withOpacity(c.onSurface, m.disabledContentOpacity),
                     withOpacity(c.onSurface, m.disabledContainerOpacity)}});

    // A divider is its own line: the room it takes equals its thickness.
    const Declarations dividerLine{{"background-color", styleSheetColor(k.divider)}, {"border", QStringLiteral("none")}};
    Declarations horizontal = dividerLine;
    // The minimum takes the thickness and the maximum takes the space; with the defaults both are
    // 1 px.
    horizontal += {{"min-height", px(m.divider.thickness)}, {"max-height", px(m.divider.space)}};
    addRule(out, selector("QWidget", themekind::divider), horizontal);
    Declarations vertical = dividerLine;
    vertical += {{"min-width", px(m.divider.thickness)}, {"max-width", px(m.divider.space)}};
    addRule(out, selector("QWidget", themekind::verticalDivider), vertical);

    return out;
}

} // namespace kelvo
