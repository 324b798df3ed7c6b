#include "desktop/widgets/waveform_bars.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {
// A silent bar is still a small dot, so the indicator never looks empty.
constexpr double kMinimumFraction = 0.08;
} // namespace

WaveformBars::WaveformBars(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_slide.setValue(1.0);
    connect(&m_slide, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

double WaveformBars::fractionOf(double dbfs)
{
    if (std::isnan(dbfs))
        return 0.0;
    return std::clamp((dbfs - kFloorDbfs) / -kFloorDbfs, 0.0, 1.0);
}

int WaveformBars::capacity() const
{
    return std::max(1, (width() + kBarSpacing) / (kBarWidth + kBarSpacing));
}

void WaveformBars::addLevel(double dbfs)
{
    m_fractions.append(fractionOf(dbfs));
    trim();
    m_slide.start(0.0, 1.0, kSlide, QEasingCurve(QEasingCurve::OutCubic));
    update();
}

void WaveformBars::clear()
{
    m_fractions.clear();
    update();
}

void WaveformBars::setBarColor(const QColor &color)
{
    m_color = color;
    update();
}

void WaveformBars::trim()
{
    // One bar more than fits: it is the one sliding out at the left.
    const int keep = capacity() + 1;
    if (m_fractions.size() > keep)
        m_fractions.remove(0, m_fractions.size() - keep);
}

QSize WaveformBars::sizeHint() const
{
    return QSize(120, 32);
}

void WaveformBars::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    trim();
}

void WaveformBars::paintEvent(QPaintEvent *)
{
    if (m_fractions.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    const double step = kBarWidth + kBarSpacing;
    const double slide = m_slide.value();
    const double usable = height();
    // Bars are laid out from the right edge; while the newest one enters, all move by one step.
    const double right = width() - kBarWidth + (1.0 - slide) * step;
    const int count = int(m_fractions.size());
    for (int i = 0; i < count; ++i) {
        const int fromNewest = count - 1 - i;
        double fraction = std::max(kMinimumFraction, m_fractions[i]);
        if (fromNewest == 0)
            fraction = kMinimumFraction + (fraction - kMinimumFraction) * slide;
        const double x = right - fromNewest * step;
        if (x + kBarWidth < 0)
            continue;
        const double h = std::max(double(kBarWidth), fraction * usable);
        painter.drawRoundedRect(QRectF(x, (usable - h) / 2.0, kBarWidth, h), kBarWidth / 2.0, kBarWidth / 2.0);
    }
}

} // namespace kelvo
