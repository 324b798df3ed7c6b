#include "core/theme/color/cam16.h"
#include "core/theme/color/color_space.h"
#include "core/theme/color/hct.h"
#include "core/theme/color/tonal_palette.h"

#include <QTest>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

using namespace kelvo::color;

namespace {

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

double hueDistance(double a, double b)
{
    const double d = std::abs(a - b);
    return std::min(d, 360.0 - d);
}

// One data row per tone: columns "tone" and "rgb".
void addToneRows(std::initializer_list<std::pair<int, QRgb>> rows)
{
    QTest::addColumn<int>("tone");
    QTest::addColumn<QRgb>("rgb");
    for (const auto &[tone, rgb] : rows)
        QTest::addRow("tone %d", tone) << tone << rgb;
}

} // namespace

class TestHct : public QObject
{
    Q_OBJECT

private slots:
    void knownColors_data()
    {
        QTest::addColumn<QRgb>("rgb");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        QTest::addColumn<double>("j");
        // Published CAM16 / L* values of the sRGB primaries and white under the standard
        // viewing conditions.
        QTest::newRow("red") << QRgb(0xFFFF0000) << 27.408 << 113.357 << 53.233 << 46.445;
        QTest::newRow("green") << QRgb(0xFF00FF00) << 142.139 << 108.410 << 87.737 << 79.331;
        QTest::newRow("blue") << QRgb(0xFF0000FF) << 282.788 << 87.230 << 32.302 << 25.465;
        QTest::newRow("white") << QRgb(0xFFFFFFFF) << 209.492 << 2.869 << 100.0 << 100.0;
        QTest::newRow("black") << QRgb(0xFF000000) << 0.0 << 0.0 << 0.0 << 0.0;
    }

    void knownColors()
    {
        QFETCH(QRgb, rgb);
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        QFETCH(double, j);
        const Hct hct = Hct::fromRgb(rgb);
        QVERIFY2(hueDistance(hct.hue(), hue) < 0.01, qPrintable(QString::number(hct.hue())));
        QVERIFY2(std::abs(hct.chroma() - chroma) < 0.01, qPrintable(QString::number(hct.chroma())));
        QVERIFY2(std::abs(hct.tone() - tone) < 0.01, qPrintable(QString::number(hct.tone())));
        QVERIFY2(std::abs(Cam16::fromRgb(rgb).j - j) < 0.01, qPrintable(QString::number(Cam16::fromRgb(rgb).j)));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QRgb>("rgb");
        QTest::newRow("red") << QRgb(0xFFFF0000);
        QTest::newRow("green") << QRgb(0xFF00FF00);
        QTest::newRow("blue") << QRgb(0xFF0000FF);
        QTest::newRow("seed amber") << QRgb(0xFFD99A1E);
        QTest::newRow("teal") << QRgb(0xFF00796B);
        QTest::newRow("pale pink") << QRgb(0xFFF8BBD0);
        QTest::newRow("dark olive") << QRgb(0xFF33331A);
        QTest::newRow("mid grey") << QRgb(0xFF777777);
        QTest::newRow("near black") << QRgb(0xFF0A0502);
        QTest::newRow("white") << QRgb(0xFFFFFFFF);
    }

    // sRGB -> HCT -> sRGB lands on the same colour within one unit per channel, and the tone
    // is the colour's L*.
    void roundTrip()
    {
        QFETCH(QRgb, rgb);
        const Hct hct = Hct::fromRgb(rgb);
        QCOMPARE(hct.tone(), lstarFromRgb(rgb));
        const QRgb back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toRgb();
        QVERIFY2(channelDistance(back, rgb) <= 1,
                 qPrintable(QStringLiteral("%1 -> %2").arg(rgb, 8, 16).arg(back, 8, 16)));
    }

    void lstarAndLuminanceAreInverse()
    {
        for (double lstar = 0; lstar <= 100; lstar += 2.5)
            QVERIFY(std::abs(lstarFromY(yFromLstar(lstar)) - lstar) < 1e-9);
        QVERIFY(std::abs(yFromLstar(50.0) - 18.418651851244416) < 1e-9);
        QCOMPARE(rgbFromLstar(100.0), qRgb(255, 255, 255));
        QCOMPARE(rgbFromLstar(0.0), qRgb(0, 0, 0));
    }

    // Whatever is asked, the answer has the asked tone and hue; chroma never exceeds the
    // request, and beyond what sRGB holds it is the most the gamut has there.
    void solvedColorsKeepToneAndHue()
    {
        for (int hue = 0; hue < 360; hue += 15) {
            for (int tone = 10; tone <= 95; tone += 5) {
                for (double chroma : {8.0, 36.0, 200.0}) {
                    const Hct hct = Hct::from(hue, chroma, tone);
                    const QString where = QStringLiteral("h %1 c %2 t %3 -> h %4 c %5 t %6")
                                              .arg(hue).arg(chroma).arg(tone)
                                              .arg(hct.hue()).arg(hct.chroma()).arg(hct.tone());
                    QVERIFY2(std::abs(hct.tone() - tone) < 0.5, qPrintable(where));
                    QVERIFY2(hct.chroma() < chroma + 1.0, qPrintable(where));
                    if (hct.chroma() > 20)
                        QVERIFY2(hueDistance(hct.hue(), hue) < 2.5, qPrintable(where)); // 8-bit steps
                }
            }
        }
        // No colour of hue 280 and tone 50 has chroma 200; the answer is a vivid one, not grey.
        QVERIFY(Hct::from(280, 200, 50).chroma() > 60);
    }

    // The palette of pure blue at its own chroma, tone by tone (published reference values).
    void bluePalette_data()
    {
        addToneRows({
            {100, 0xFFFFFFFF}, {95, 0xFFF1EFFF}, {90, 0xFFE0E0FF}, {80, 0xFFBEC2FF}, {70, 0xFF9DA3FF},
            {60, 0xFF7C84FF},  {50, 0xFF5A64FF}, {40, 0xFF343DFF}, {30, 0xFF0000EF}, {20, 0xFF0001AC},
            {10, 0xFF00006E},  {0, 0xFF000000},
        });
    }

    void bluePalette()
    {
        QFETCH(int, tone);
        QFETCH(QRgb, rgb);
        const Hct blue = Hct::fromRgb(0xFF0000FF);
        const QRgb got = TonalPalette(blue.hue(), blue.chroma()).tone(tone);
        QVERIFY2(channelDistance(got, rgb) <= 1, qPrintable(QString::number(got, 16)));
    }

    // The seed's primary palette (its hue at chroma 36): tone 40 is a dark amber-brown,
    // tone 80 a light amber.
    void seedPrimaryPalette_data()
    {
        addToneRows({
            {0, 0xFF000000},  {10, 0xFF281900}, {30, 0xFF604100}, {40, 0xFF7D570E},
            {80, 0xFFF1BE6D}, {90, 0xFFFFDEAD}, {100, 0xFFFFFFFF},
        });
    }

    void seedPrimaryPalette()
    {
        QFETCH(int, tone);
        QFETCH(QRgb, rgb);
        const Hct seed = Hct::fromRgb(0xFFD99A1E);
        QVERIFY(std::abs(seed.hue() - 78.36) < 0.01);
        const QRgb got = TonalPalette(seed.hue(), 36.0).tone(tone);
        QCOMPARE(QString::number(got, 16), QString::number(rgb, 16));

        const Hct hct = Hct::fromRgb(got);
        QVERIFY(std::abs(hct.tone() - tone) < 0.5);
        if (tone > 5 && tone < 95) {
            QVERIFY2(hueDistance(hct.hue(), seed.hue()) < 2.0, qPrintable(QString::number(hct.hue())));
            QVERIFY2(hct.chroma() < 37.0, qPrintable(QString::number(hct.chroma())));
            // Short of the chroma only where sRGB runs out: then a channel sits at its limit.
            const bool atGamutEdge = qRed(got) == 255 || qGreen(got) == 255 || qBlue(got) == 255
                || qRed(got) == 0 || qGreen(got) == 0 || qBlue(got) == 0;
            QVERIFY2(hct.chroma() > 35.0 || atGamutEdge, qPrintable(QString::number(hct.chroma())));
        }
    }
};

QTEST_GUILESS_MAIN(TestHct)
#include "test_hct.moc"
