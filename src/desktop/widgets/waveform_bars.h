#pragma once

#include "desktop/widgets/clock_animation.h"

#include <QColor>
#include <QList>
#include <QWidget>

namespace kelvo {

// Animated waveform bars fed by level readings in dBFS: the newest reading enters at the right
// as a bar that grows to its height while the older ones move one place to the left. A level
// maps linearly from the floor (−60 dBFS, a flat bar) to 0 dBFS (the full height); louder is
// clamped, and a reading that is not a number counts as silence. The bars are white unless
// set, to stand on the coloured background of a recording indicator; the background is the
// caller's. Animates on the Clock.
class WaveformBars : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kFloorDbfs = -60.0;
    static constexpr int kBarWidth = 3;
    static constexpr int kBarSpacing = 2;
    // A new bar slides in over this long (the recorder reads its level every 100 ms).
    static constexpr std::chrono::milliseconds kSlide{100};

    explicit WaveformBars(QWidget *parent = nullptr);

    void addLevel(double dbfs);
    void clear();

    void setBarColor(const QColor &color);
    QColor barColor() const { return m_color; }

    // The heights of the bars as fractions of the full height (0..1), oldest first, as many
    // as the width holds.
    QList<double> barFractions() const { return m_fractions; }
    // How many bars the width holds.
    int capacity() const;
    static double fractionOf(double dbfs);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void trim();

    QList<double> m_fractions;
    QColor m_color = Qt::white;
    ClockAnimation m_slide; // 0 when a bar has just entered, 1 when it has settled
};

} // namespace kelvo
