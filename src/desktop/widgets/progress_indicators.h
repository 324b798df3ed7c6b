#pragma once

#include "desktop/widgets/clock_animation.h"

#include <QColor>
#include <QWidget>

namespace kelvo {

// A widget that repaints every frame while it is shown, with the time since it was shown.
class WhileShownAnimation : public QWidget
{
    Q_OBJECT

public:
    explicit WhileShownAnimation(QWidget *parent = nullptr);

protected:
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::chrono::milliseconds m_elapsed{0};
    FrameTicker m_ticker;
};

// The indeterminate circular progress indicator: an arc that grows, shrinks and turns. It
// animates (on the Clock) only while shown. Its colour is the theme's primary colour unless set.
class ProgressSpinner : public WhileShownAnimation
{
    Q_OBJECT

public:
    // The default indicator is 36 pixels across with a 4-pixel stroke.
    explicit ProgressSpinner(QWidget *parent = nullptr);
    ProgressSpinner(int diameter, int strokeWidth, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    void setDiameter(int diameter);
    void setStrokeWidth(int width);
    int diameter() const { return m_diameter; }
    int strokeWidth() const { return m_stroke; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter = 36;
    int m_stroke = 4;
    QColor m_color;
};

// The thin indeterminate progress bar (4 pixels high): a bar that runs across its track. It
// animates only while shown; primary on the highest surface container unless set.
class LinearProgressBar : public WhileShownAnimation
{
    Q_OBJECT

public:
    explicit LinearProgressBar(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    void setTrackColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QColor m_track;
};

} // namespace kelvo
