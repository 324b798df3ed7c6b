/*
 * Builds a small screen from the theme's palette and style sheet and shows it: a top bar with a
 * title, a divider, and a card holding a filled and an outlined button. It then checks the
 * laid-out sizes and fonts and samples pixel colours from a grab of the window. The test runs once
 * for light and once for dark, using rows from brightness_data. Each widget is tagged through
 * themekind::property before the screen is shown.
 */
#include "core/theme/app_theme.h"
#include "core/theme/theme_kind.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace kelvo;

// Registering Brightness as a metatype is what lets QTest::addColumn and QFETCH carry it as a
// column type.
Q_DECLARE_METATYPE(kelvo::Brightness)

// The theme's style sheet applied to real widgets, the way the desktop application does.
class TestThemeWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Shared row source: componentsAsRendered_data forwards to it, so both brightnesses run every
    // check below.
    void brightness_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    // A filled and an outlined button side by side stand equally high, at 52 px, with the
    // same rounded corners; a card has no outer margin and a divider is one pixel high.
    void componentsAsRendered_data() { brightness_data(); }
    void componentsAsRendered()
    {
        QFETCH(Brightness, brightness);
        // The theme is rebuilt for each row, so every expected value below (heights, colours)
        // comes from the brightness under test.
        const AppTheme theme = buildAppTheme(brightness);

        QWidget screen;
        screen.setProperty(themekind::property, themekind::screen);
        screen.setPalette(theme.palette);
        screen.setStyleSheet(theme.styleSheet);
        auto *column = new QVBoxLayout(&screen);
        // Zero margins and spacing are what let the card start at x 0 and span the full screen
        // width, as checked further down.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto *topBar = new QFrame;
        topBar->setProperty(themekind::property, themekind::topBar);
        auto *title = new QLabel(QStringLiteral("Patients"), topBar);
        title->setProperty(themekind::property, themekind::topBarTitle);
        title->setFont(theme.topBarTitleFont()); // the spacing a style sheet cannot set
        (new QHBoxLayout(topBar))->addWidget(title);
        column->addWidget(topBar);

        auto *divider = new QFrame;
        divider->setProperty(themekind::property, themekind::divider);
        column->addWidget(divider);

        auto *card = new QFrame;
        card->setProperty(themekind::property, themekind::card);
        auto *row = new QHBoxLayout(card);
        // Only the card's inner layout is inset by 20 px; the card's own position is left to the
        // outer column.
        row->setContentsMargins(20, 20, 20, 20);
        auto *filled = new QPushButton(QStringLiteral("Start"));
        filled->setProperty(themekind::property, themekind::filledButton);
        auto *outlined = new QPushButton(QStringLiteral("Cancel"));
        outlined->setProperty(themekind::property, themekind::outlinedButton);
        // AlignTop keeps the row from stretching the buttons vertically, so their height comes
        // from the style rather than the card's height.
        row->addWidget(filled, 0, Qt::AlignTop);
        row->addWidget(outlined, 0, Qt::AlignTop);
        column->addWidget(card);
        // The stretch absorbs the spare height of the 300 px window, so the card keeps its natural
        // height.
        column->addStretch();

        screen.resize(400, 300);
        screen.show();
        // Geometry and grab() reflect the real layout only after the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        // Both heights are checked against the theme's metrics and also against the literal 52,
        // which ties the metrics to the rendered style.
        QCOMPARE(filled->height(), theme.metrics.filledButton.minimumHeight);
        QCOMPARE(outlined->height(), theme.metrics.outlinedButton.minimumHeight);
        QCOMPARE(filled->height(), 52);
        QCOMPARE(filled->font().pixelSize(), 16);
        QCOMPARE(filled->font().weight(), QFont::DemiBold);
        QCOMPARE(outlined->font(), filled->font());
        QCOMPARE(divider->height(), 1);
        QCOMPARE(card->geometry().left(), 0);
        QCOMPARE(card->width(), screen.width());
        QCOMPARE(title->font().pixelSize(), 22);
        QCOMPARE(title->font().weight(), QFont::Bold);
        // A negative spacing can only come from topBarTitleFont(), set in code above, not from the
        // style sheet.
        QVERIFY(title->font().letterSpacing() < 0);
        QVERIFY(title->alignment() & Qt::AlignLeft);

        const QImage image = screen.grab().toImage();
        const QPoint filledAt = filled->mapTo(&screen, QPoint(0, 0));
        const QPoint outlinedAt = outlined->mapTo(&screen, QPoint(0, 0));
        // Both buttons share one top edge, so the same offsets sample matching spots on each.
        QCOMPARE(filledAt.y(), outlinedAt.y());

        // The fill in the middle of each button's left edge band, and the card colour at each
        // button's corner pixel, which the 14 px radius leaves uncovered.
        const QColor cardColor = theme.components.card;
        // Allows 2 per channel for rounding and antialiasing; alpha is ignored.
        auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                && std::abs(a.blue() - b.blue()) <= 2;
        };
        // The y of 26 is half of the 52 px height, and x 8 sits inside the fill, past the corner
        // curve.
        const QColor filledFill = image.pixelColor(filledAt + QPoint(8, 26));
        QVERIFY2(near(filledFill, theme.colors.primary), qPrintable(filledFill.name()));
        const QColor filledCorner = image.pixelColor(filledAt);
        QVERIFY2(near(filledCorner, cardColor), qPrintable(filledCorner.name()));
        const QColor outlinedCorner = image.pixelColor(outlinedAt);
        QVERIFY2(near(outlinedCorner, cardColor), qPrintable(outlinedCorner.name()));
        // x 0 at mid-height lies on the outlined button's border line, away from the rounded
        // corners.
        const QColor outlinedEdge = image.pixelColor(outlinedAt + QPoint(0, 26));
        QVERIFY2(near(outlinedEdge, theme.colors.outline), qPrintable(outlinedEdge.name()));
        // x 200 is the middle of the 400 px screen; the divider must differ from the surface
        // colour to be seen.
        const QColor dividerColor = image.pixelColor(divider->mapTo(&screen, QPoint(200, 0)));
        QVERIFY2(!near(dividerColor, theme.colors.surface), qPrintable(dividerColor.name()));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every slot above.
QTEST_MAIN(TestThemeWidgets)
#include "test_theme_widgets.moc"
