// Waveform bars taking level readings: dBFS to bar height, one bar per reading entering at the
// right on the clock, no more bars than the width holds.
#include "desktop/widgets/waveform_bars.h"
#include "platform/async/manual_clock.h"

#include <QApplication>
#include <QTest>

#include <cmath>
#include <limits>

using namespace kelvo;
using namespace std::chrono_literals;

class TestWaveformBars : public QObject
{
    Q_OBJECT

private slots:
    void levelToHeight_data()
    {
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("fraction");
        QTest::newRow("full scale") << 0.0 << 1.0;
        QTest::newRow("louder than full scale") << 3.0 << 1.0;
        QTest::newRow("half way") << -30.0 << 0.5;
        QTest::newRow("voice threshold") << -35.0 << 25.0 / 60.0;
        QTest::newRow("floor") << -60.0 << 0.0;
        QTest::newRow("below the floor") << -120.0 << 0.0;
        QTest::newRow("silence of the recorder") << -std::numeric_limits<double>::infinity() << 0.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    }

    void levelToHeight()
    {
        QFETCH(double, dbfs);
        QFETCH(double, fraction);
        QCOMPARE(WaveformBars::fractionOf(dbfs), fraction);
    }

    // Each reading adds a bar at the right; the oldest ones go once the width is full (one more
    // is kept while it slides out).
    void readingsBecomeBars()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        WaveformBars bars;
        bars.resize(48, 40); // (48 + 2) / 5: ten bars
        bars.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bars));
        QCOMPARE(bars.capacity(), 10);

        bars.addLevel(-30.0);
        bars.addLevel(0.0);
        QCOMPARE(bars.barFractions(), (QList<double>{0.5, 1.0}));
        for (int i = 0; i < 20; ++i)
            bars.addLevel(-60.0 + i);
        QCOMPARE(bars.barFractions().size(), 11);
        QCOMPARE(bars.barFractions().last(), 19.0 / 60.0);

        bars.resize(23, 40); // five bars
        QCOMPARE(bars.barFractions().size(), 6);
        bars.clear();
        QVERIFY(bars.barFractions().isEmpty());
    }

    // The newest bar grows into place over 100 ms on the clock; the drawing shows bars in the
    // bar colour, louder readings taller.
    void theNewestBarSlidesIn()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        WaveformBars bars;
        bars.setBarColor(Qt::red);
        bars.resize(48, 40);
        bars.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bars));
        bars.addLevel(0.0);
        clock.advance(WaveformBars::kSlide);
        QImage settled = bars.grab().toImage();
        // The full-scale bar at the right edge spans the height.
        const int x = bars.width() - 2;
        QCOMPARE(settled.pixelColor(x, 1).red(), 255);
        QCOMPARE(settled.pixelColor(x, 38).red(), 255);

        bars.addLevel(-60.0);
        const QImage entering = bars.grab().toImage();
        // Mid-slide the full bar has not yet moved a whole step to the left.
        QCOMPARE(entering.pixelColor(x, 20).red(), 255);
        clock.advance(WaveformBars::kSlide);
        const QImage moved = bars.grab().toImage();
        QCOMPARE(moved.pixelColor(x, 1).alpha(), 0); // the silent bar is only a dot
        QCOMPARE(moved.pixelColor(x - WaveformBars::kBarWidth - WaveformBars::kBarSpacing, 1).red(), 255);
    }
};

QTEST_MAIN(TestWaveformBars)
#include "test_waveform_bars.moc"
