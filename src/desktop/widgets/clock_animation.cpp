/*
 * Drives frame-by-frame animation from the Clock. FrameTicker re-arms a single-shot timer for each
 * frame and reports the time since start, and ClockAnimation interpolates its value along an
 * easing curve on each tick. A generation counter, raised by every start and stop, lets a frame
 * queued by an earlier run recognise itself and do nothing. ClockAnimation shortens the wait
 * before its last frame, so the frame lands on the duration instead of up to one frame past it.
 */
#include "desktop/widgets/clock_animation.h"

#include "platform/async/clock.h"

#include <algorithm>

namespace kelvo {

FrameTicker::FrameTicker(Tick tick, QObject *parent)
    : QObject(parent)
    , m_tick(std::move(tick))
{
}

void FrameTicker::start()
{
    ++m_generation; // a frame of an earlier run is dropped
    m_running = true;
    m_start = Clock::instance().now();
    schedule();
}

void FrameTicker::stop()
{
    ++m_generation;
    m_running = false;
}

void FrameTicker::schedule()
{
    // The wait is kept between 1 and 16 ms, so a zero or negative request still waits 1 ms. The
    // request applies to one frame only; the next one waits 16 ms unless asked again.
    const auto delay = std::clamp(m_nextWithin, std::chrono::milliseconds(1), kAnimationFrame);
    m_nextWithin = kAnimationFrame;
    const quint64 generation = m_generation;
    Clock::instance().singleShot(delay, this, [this, generation] { onFrame(generation); });
}

void FrameTicker::onFrame(quint64 generation)
{
    if (!m_running || generation != m_generation)
        return;
    // Clamped at zero in case the clock reads earlier than the start.
    const auto elapsed = std::chrono::milliseconds(std::max<qint64>(0, m_start.msecsTo(Clock::instance().now())));
    m_tick(elapsed);
    // The tick may have stopped or restarted the ticker (an animation that reaches its end calls
    // stop), so the generation is checked again before scheduling.
    if (m_running && generation == m_generation)
        schedule();
}

ClockAnimation::ClockAnimation(QObject *parent)
    : QObject(parent)
    , m_ticker([this](std::chrono::milliseconds elapsed) { onTick(elapsed); }, this)
{
}

void ClockAnimation::start(double from, double to, std::chrono::milliseconds duration, QEasingCurve curve)
{
    m_from = from;
    m_to = to;
    m_duration = duration;
    m_curve = std::move(curve);
    // A zero or negative duration jumps straight to `to` and finishes without any frame. This also
    // keeps onTick from dividing by zero.
    if (duration.count() <= 0) {
        m_ticker.stop();
        setValue(to);
        emit finished();
        return;
    }
    m_value = from;
    emit valueChanged(m_value);
    // Example: a 10 ms animation asks for its first frame after 10 ms instead of 16.
    m_ticker.setNextFrameWithin(duration);
    m_ticker.start();
}

void ClockAnimation::stop()
{
    m_ticker.stop();
}

void ClockAnimation::setValue(double value)
{
    m_ticker.stop();
    m_to = value;
    // The ticker is stopped in either case, but no signal is sent when the value is unchanged.
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged(m_value);
}

void ClockAnimation::onTick(std::chrono::milliseconds elapsed)
{
    // Example: with a 100 ms duration, 48 ms elapsed gives progress 0.48; at 100 ms or later
    // progress is capped at 1.
    const double progress = std::min(1.0, double(elapsed.count()) / double(m_duration.count()));
    m_value = m_from + (m_to - m_from) * m_curve.valueForProgress(progress);
    if (progress >= 1.0) {
        // Set to `to` exactly, not to the curve's result, so value() ends precisely at the end
        // value.
        m_value = m_to;
        m_ticker.stop();
        emit valueChanged(m_value);
        emit finished();
        return;
    }
    // Example: a 100 ms duration with 96 ms elapsed asks for the next frame within 4 ms.
    m_ticker.setNextFrameWithin(m_duration - elapsed);
    emit valueChanged(m_value);
}

} // namespace kelvo
