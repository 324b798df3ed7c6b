/*
 * Draws two indeterminate progress indicators whose shapes depend only on the time since the
 * widget was shown. WhileShownAnimation runs a FrameTicker only between show and hide, stores the
 * elapsed time it reports and requests a repaint. ProgressSpinner and LinearProgressBar each turn
 * that time into an eased head and tail and paint an arc or a bar between them. Both fall back to
 * theme colours when none is set.
 */
#include "desktop/widgets/progress_indicators.h"

#include "desktop/widgets/active_theme.h"

#include <QEasingCurve>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// One grow-and-shrink cycle of the arc, and one full turn of the whole indicator.
constexpr double kArcCycleMs = 1333.0;
// The whole spinner's steady turn runs on its own period, apart from the arc cycle, so the arc
// does not come back to the same place each cycle.
constexpr double kTurnMs = 2222.0;
constexpr double kMaxSweep = 270.0;
// The arc never shrinks below this, so at a cycle's start and end a short stub still shows.
constexpr double kMinSweep = 12.0;

// One run of the bar across the track.
constexpr double kBarCycleMs = 1800.0;

} // namespace

WhileShownAnimation::WhileShownAnimation(QWidget *parent)
    : QWidget(parent)
    , m_ticker(
          [this](std::chrono::milliseconds elapsed) {
              // Each tick stores the elapsed time and schedules a repaint; paintEvent reads it
              // back through elapsed().
              m_elapsed = elapsed;
              update();
          },
          this)
{
}

void WhileShownAnimation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Started on show and stopped on hide, so a hidden indicator does not tick.
    m_ticker.start();
}

void WhileShownAnimation::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ticker.stop();
}

ProgressSpinner::ProgressSpinner(QWidget *parent)
    : ProgressSpinner(36, 4, parent)
{
}

ProgressSpinner::ProgressSpinner(int diameter, int strokeWidth, QWidget *parent)
    : WhileShownAnimation(parent)
    , m_diameter(diameter)
    , m_stroke(strokeWidth)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProgressSpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ProgressSpinner::setDiameter(int diameter)
{
    m_diameter = diameter;
    updateGeometry();
    update();
}

void ProgressSpinner::setStrokeWidth(int width)
{
    m_stroke = width;
    update();
}

QSize ProgressSpinner::sizeHint() const
{
    return QSize(m_diameter, m_diameter);
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    // Each frame is computed from the elapsed time alone, so a missed frame skips ahead rather
    // than lagging.
    const double t = double(elapsed().count());
    const double cycles = std::floor(t / kArcCycleMs);
    const double phase = std::fmod(t, kArcCycleMs) / kArcCycleMs;
    const QEasingCurve ease(QEasingCurve::InOutCubic);
    // The head runs ahead in the first half of a cycle, the tail catches up in the second.
    const double head = ease.valueForProgress(std::clamp(phase * 2.0, 0.0, 1.0));
    const double tail = ease.valueForProgress(std::clamp(phase * 2.0 - 1.0, 0.0, 1.0));
    // Each finished cycle adds kMaxSweep to the turn, so the next arc starts where the last tail
    // stopped. At a cycle's end the tail is 1 and start is turn plus 270; in the next cycle the
    // tail is 0, but the turn has gained 270.
    const double turn = std::fmod(t / kTurnMs * 360.0 + cycles * kMaxSweep, 360.0);
    const double start = turn + tail * kMaxSweep;
    // Example at phase 0.25: head = ease(0.5) = 0.5 and tail = 0, so sweep = 135 degrees. At phase
    // 0 both are 0 and the floor of 12 applies.
    const double sweep = std::max(kMinSweep, (head - tail) * kMaxSweep);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.isValid() ? m_color : activeTheme().colors.primary;
    QPen pen(color, m_stroke);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Never larger than the widget, so a squeezed spinner shrinks. The half-stroke inset keeps the
    // stroke inside: 36 across with a 4-pixel stroke draws a 32-pixel circle starting 2 pixels in.
    const int side = std::min({width(), height(), m_diameter});
    const double inset = m_stroke / 2.0;
    const QRectF circle(QPointF((width() - side) / 2.0 + inset, (height() - side) / 2.0 + inset),
                        QSizeF(side - m_stroke, side - m_stroke));
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree; the arc turns clockwise from twelve.
    painter.drawArc(circle, int((90.0 - start) * 16.0), int(-sweep * 16.0));
}

LinearProgressBar::LinearProgressBar(QWidget *parent)
    : WhileShownAnimation(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgressBar::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void LinearProgressBar::setTrackColor(const QColor &color)
{
    m_track = color;
    update();
}

QSize LinearProgressBar::sizeHint() const
{
    // 4 pixels high and fixed vertically; the width of 200 is only a preference, since the bar
    // expands horizontally.
    return QSize(200, 4);
}

QSize LinearProgressBar::minimumSizeHint() const
{
    return QSize(16, 4);
}

void LinearProgressBar::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = activeTheme().colors;
    QPainter painter(this);
    painter.fillRect(rect(), m_track.isValid() ? m_track : scheme.surfaceContainerHighest);
    // A bar that enters at the left, widens, and leaves at the right.
    const double phase = std::fmod(double(elapsed().count()), kBarCycleMs) / kBarCycleMs;
    const QEasingCurve ease(QEasingCurve::InOutQuad);
    // Scaling by 1.25 staggers the ends: the head crosses during phases 0 to 0.8, the tail during
    // 0.2 to 1. At phase 0.5 on a 200-pixel bar, head = ease(0.625) = 0.71875 and tail =
    // ease(0.375) = 0.28125, so the bar spans pixels 56.25 to 143.75.
    const double head = ease.valueForProgress(std::clamp(phase * 1.25, 0.0, 1.0));
    const double tail = ease.valueForProgress(std::clamp(phase * 1.25 - 0.25, 0.0, 1.0));
    const double left = tail * width();
    const double right = head * width();
    painter.fillRect(QRectF(left, 0, std::max(0.0, right - left), height()),
                     m_color.isValid() ? m_color : scheme.primary);
}

} // namespace kelvo
