/*
 * Checks the app theme builder for both brightnesses. Building twice gives equal results, and
 * light and dark share every metric and the whole style-sheet layout, so they differ only in
 * colour. The tests pin the exact button, card, divider and top-bar metrics. Scheme colours are
 * checked against the seed colour in HCT terms, and each content colour must reach a 4.5 contrast
 * on its container. Component colours and palette entries must come from the scheme, and the style
 * sheet must select widgets by their kind property. The helpers measure tone as L* and contrast
 * from the luminance that L* maps back to.
 */
#include "core/theme/app_theme.h"
#include "core/theme/color/hct.h"
#include "core/theme/color/color_space.h"
#include "core/theme/theme_kind.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>

using namespace kelvo;

namespace {

// The tone is the CIE L* of the colour's RGB, so it runs from 0 for black to 100 for white.
double toneOf(const QColor &color)
{
    return color::lstarFromRgb(color.rgb());
}

// yFromLstar returns luminance on a 0 to 100 scale (L* 50 gives about 18.4), so adding 5 plays the
// part of the usual 0.05. For white against black this gives (100 + 5) / (0 + 5) = 21. The order
// of the two colours does not matter.
double contrastRatio(const QColor &a, const QColor &b)
{
    const double ya = color::yFromLstar(toneOf(a));
    const double yb = color::yFromLstar(toneOf(b));
    return (std::max(ya, yb) + 5.0) / (std::min(ya, yb) + 5.0);
}

// The style sheet with every colour value blanked out.
QString withoutColors(QString styleSheet)
{
    // Only six-digit hex and rgba(...) forms are blanked; other colour spellings stay in the text.
    // The expression is static so it is compiled once for all calls.
    static const QRegularExpression colors(QStringLiteral(R"(#[0-9a-fA-F]{6}|rgba\([^)]*\))"));
    return styleSheet.replace(colors, QStringLiteral("<color>"));
}

} // namespace

class TestAppTheme : public QObject
{
    Q_OBJECT

private slots:
    // Building is repeated per brightness to show that the result depends only on the brightness
    // argument. Each part of the theme is compared on its own.
    void sameBrightnessGivesSameTheme()
    {
        for (const Brightness b : {Brightness::Light, Brightness::Dark}) {
            const AppTheme first = buildAppTheme(b);
            const AppTheme second = buildAppTheme(b);
            QCOMPARE(first.brightness, b);
            QCOMPARE(first.colors.brightness, b);
            QVERIFY(first.colors == second.colors);
            QVERIFY(first.components == second.components);
            QVERIFY(first.metrics == second.metrics);
            QCOMPARE(first.palette, second.palette);
            QCOMPARE(first.styleSheet, second.styleSheet);
        }
    }

    // Sizes, radii, weights and opacities are one set; only colours tell the themes apart.
    void lightAndDarkDifferOnlyInColour()
    {
        const AppTheme light = buildAppTheme(Brightness::Light);
        const AppTheme dark = buildAppTheme(Brightness::Dark);
        QVERIFY(light.metrics == dark.metrics);
        QCOMPARE(light.topBarTitleFont(), dark.topBarTitleFont());
        QCOMPARE(light.components.cardBorder.alpha(), dark.components.cardBorder.alpha());
        QCOMPARE(light.components.divider.alpha(), dark.components.divider.alpha());

        QVERIFY(light.styleSheet != dark.styleSheet);
        // Once every colour value is replaced by the same marker the two sheets must match
        // exactly, so no selector, size or radius may depend on brightness.
        QCOMPARE(withoutColors(light.styleSheet), withoutColors(dark.styleSheet));
        QVERIFY(light.colors.primary != dark.colors.primary);
        QVERIFY(light.colors.surface != dark.colors.surface);
        QVERIFY(light.palette.color(QPalette::Window) != dark.palette.color(QPalette::Window));
    }

    // These values are exact constants, so any change to the theme metrics has to be made here as
    // well.
    void componentMetrics()
    {
        const ThemeMetrics m = buildAppTheme(Brightness::Light).metrics;
        for (const ButtonMetrics &button : {m.filledButton, m.outlinedButton}) {
            QCOMPARE(button.minimumWidth, 0);
            QCOMPARE(button.minimumHeight, 52);
            QCOMPARE(button.cornerRadius, 14);
            QCOMPARE(button.label.pixelSize, 16);
            QCOMPARE(button.label.weight, 600);
        }
        QVERIFY(m.filledButton == m.outlinedButton);
        QCOMPARE(m.card.cornerRadius, 16);
        QCOMPARE(m.card.borderWidth, 1);
        QCOMPARE(m.card.borderOpacity, 0.6);
        QCOMPARE(m.card.margin, 0);
        QCOMPARE(m.card.elevation, 0);
        QCOMPARE(m.divider.opacity, 0.6);
        QCOMPARE(m.divider.space, 1);
        QCOMPARE(m.divider.thickness, 1);
        QCOMPARE(m.topBar.elevation, 0);
        QCOMPARE(m.topBar.scrolledUnderElevation, 0);
        QVERIFY(!m.topBar.centerTitle);
        QCOMPARE(m.topBar.title.weight, 700);
        QCOMPARE(m.topBar.title.letterSpacing, -0.3);

        // The font is taken from the dark theme, while the metrics above come from the light one.
        // Because metrics are shared, either theme would do.
        const QFont title = buildAppTheme(Brightness::Dark).topBarTitleFont();
        QCOMPARE(title.weight(), QFont::Bold);
        QCOMPARE(title.letterSpacingType(), QFont::AbsoluteSpacing);
        QVERIFY(std::abs(title.letterSpacing() - -0.3) <= 1.0 / 64.0); // QFont keeps 1/64 px
    }

    // Light uses primary tone 40 on surface tone 98, and dark uses tone 80 on surface tone 6. The
    // hex strings are the exact primaries the seed must produce.
    void schemeFollowsTheSeed_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<double>("primaryTone");
        QTest::addColumn<double>("surfaceTone");
        QTest::addColumn<QString>("primary");
        QTest::newRow("light") << Brightness::Light << 40.0 << 98.0 << QStringLiteral("#7d570e");
        QTest::newRow("dark") << Brightness::Dark << 80.0 << 6.0 << QStringLiteral("#f1be6d");
    }

    void schemeFollowsTheSeed()
    {
        QFETCH(Brightness, brightness);
        QFETCH(double, primaryTone);
        QFETCH(double, surfaceTone);
        QFETCH(QString, primary);
        const ColorScheme c = buildAppTheme(brightness).colors;
        // The seed's hue is the reference for both the primary and the tertiary hue checks below.
        const color::Hct seed = color::Hct::fromRgb(kThemeSeedColor);

        QCOMPARE(c.primary.name(), primary);
        const color::Hct p = color::Hct::fromRgb(c.primary.rgb());
        // Tone may differ by up to 0.5 and hue by up to 2 degrees, which allows for rounding to
        // 8-bit channels.
        QVERIFY(std::abs(p.tone() - primaryTone) < 0.5);
        QVERIFY(std::abs(p.hue() - seed.hue()) < 2.0);
        QVERIFY(std::abs(toneOf(c.surface) - surfaceTone) < 0.5);
        QCOMPARE(c.surfaceTint, c.primary);

        // The tertiary hue is the seed's turned by 60 degrees; error is a red.
        QVERIFY(std::abs(color::Hct::fromRgb(c.tertiary.rgb()).hue() - (seed.hue() + 60.0)) < 2.0);
        QVERIFY(std::abs(color::Hct::fromRgb(c.error.rgb()).hue() - 25.0) < 2.0);
        // Neutrals keep only a trace of the hue.
        QVERIFY(color::Hct::fromRgb(c.surface.rgb()).chroma() < 8.0);

        // Every content colour reads on its container.
        const std::pair<QColor, QColor> pairs[] = {
            {c.onPrimary, c.primary},     {c.onPrimaryContainer, c.primaryContainer},
            {c.onSecondary, c.secondary}, {c.onSecondaryContainer, c.secondaryContainer},
            {c.onTertiary, c.tertiary},   {c.onTertiaryContainer, c.tertiaryContainer},
            {c.onError, c.error},         {c.onErrorContainer, c.errorContainer},
            {c.onSurface, c.surface},     {c.onSurfaceVariant, c.surfaceVariant},
            {c.onSurface, c.surfaceContainerLow},
            {c.onInverseSurface, c.inverseSurface},
        };
        // 4.5 is the threshold each content/container pair must reach. The failure message names
        // both colours in hex.
        for (const auto &[on, under] : pairs)
            QVERIFY2(contrastRatio(on, under) >= 4.5, qPrintable(on.name() + QLatin1Char('/') + under.name()));

        // Each role is a name plus a pointer to a ColorScheme member. Every role must be valid and
        // fully opaque, and collecting the names in a set shows that no name is listed twice.
        QSet<QString> names;
        for (const ColorScheme::Role &role : ColorScheme::roles()) {
            QVERIFY2((c.*role.color).isValid(), role.name);
            QCOMPARE((c.*role.color).alpha(), 255);
            names.insert(QLatin1String(role.name));
        }
        QCOMPARE(names.size(), ColorScheme::roles().size());
    }

    void componentColoursComeFromTheScheme()
    {
        for (const Brightness b : {Brightness::Light, Brightness::Dark}) {
            const AppTheme t = buildAppTheme(b);
            const ColorScheme &c = t.colors;
            // Backgrounds and foregrounds are plain scheme colours, while the border and divider
            // keep the outline-variant RGB with their own alpha.
            QCOMPARE(t.components.screenBackground, c.surface);
            QCOMPARE(t.components.topBarBackground, c.surface);
            QCOMPARE(t.components.topBarForeground, c.onSurface);
            QCOMPARE(t.components.card, c.surfaceContainerLow);
            QCOMPARE(t.components.cardBorder.rgb(), c.outlineVariant.rgb());
            QCOMPARE(t.components.cardBorder.alpha(), 153); // 60 %
            QCOMPARE(t.components.divider.rgb(), c.outlineVariant.rgb());
            QCOMPARE(t.components.divider.alpha(), 153);
            QCOMPARE(t.palette.color(QPalette::Window), c.surface);
            QCOMPARE(t.palette.color(QPalette::WindowText), c.onSurface);
            QCOMPARE(t.palette.color(QPalette::Highlight), c.primary);
        }
    }

    void styleSheetSelectsByKind()
    {
        const AppTheme t = buildAppTheme(Brightness::Light);
        for (const char *kind : {themekind::screen, themekind::topBar, themekind::topBarTitle, themekind::card,
                                 themekind::filledButton, themekind::outlinedButton, themekind::divider,
                                 themekind::verticalDivider}) {
            // Each kind must appear as an attribute selector, so widgets are styled by setting
            // their kind property.
            QVERIFY2(t.styleSheet.contains(QStringLiteral("[kind=\"%1\"]").arg(QLatin1String(kind))), kind);
        }
        QVERIFY(t.styleSheet.contains(QStringLiteral("QPushButton[kind=\"filled\"]")));
        QVERIFY(t.styleSheet.contains(QStringLiteral("QPushButton[kind=\"outlined\"]")));
        // Card border and dividers in outline-variant at 60 %.
        const QColor ov = t.colors.outlineVariant;
        const QString translucentOv =
            QStringLiteral("rgba(%1, %2, %3, 153)").arg(ov.red()).arg(ov.green()).arg(ov.blue());
        // The outline-variant colour at alpha 153 must be written exactly three times in the
        // sheet.
        QCOMPARE(t.styleSheet.count(translucentOv), 3);
        // Equal counts of opening and closing braces are a cheap check that no rule block was left
        // unclosed.
        QCOMPARE(t.styleSheet.count(QLatin1Char('{')), t.styleSheet.count(QLatin1Char('}')));
    }
};

// This runs with a full application object because the theme builds QFont and QPalette values,
// unlike the GUI-less recorder test.
QTEST_MAIN(TestAppTheme)
#include "test_app_theme.moc"
