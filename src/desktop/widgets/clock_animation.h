#pragma once

#include <QDateTime>
#include <QEasingCurve>
#include <QObject>

#include <chrono>
#include <functional>

namespace kelvo {

// The frame rate of the components' animations.
inline constexpr std::chrono::milliseconds kAnimationFrame{16};

// Calls back once per frame while running, with the time since start(). Driven by the Clock,
// so that tests run it on a ManualClock. Stops when its parent object is destroyed.
class FrameTicker : public QObject
{
    Q_OBJECT

public:
    using Tick = std::function<void(std::chrono::milliseconds elapsed)>;

    explicit FrameTicker(Tick tick, QObject *parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_running; }
    // The next frame falls due at most this long from now (an animation that ends sooner
    // asks for its last frame exactly at its end).
    void setNextFrameWithin(std::chrono::milliseconds delay) { m_nextWithin = delay; }

private:
    void schedule();
    void onFrame(quint64 generation);

    Tick m_tick;
    bool m_running = false;
    quint64 m_generation = 0;
    QDateTime m_start;
    std::chrono::milliseconds m_nextWithin = kAnimationFrame;
};

// A value animated from one number to another over a duration along an easing curve (linear
// unless given), on the Clock. valueChanged is emitted every frame and finished once, with
// value() at the end value.
class ClockAnimation : public QObject
{
    Q_OBJECT

public:
    explicit ClockAnimation(QObject *parent = nullptr);

    void start(double from, double to, std::chrono::milliseconds duration,
               QEasingCurve curve = QEasingCurve(QEasingCurve::Linear));
    // Stops where it is; value() keeps the value reached.
    void stop();
    // Jumps to `value` without animating.
    void setValue(double value);

    double value() const { return m_value; }
    double endValue() const { return m_to; }
    bool isRunning() const { return m_ticker.isRunning(); }

signals:
    void valueChanged(double value);
    void finished();

private:
    void onTick(std::chrono::milliseconds elapsed);

    FrameTicker m_ticker;
    double m_from = 0.0;
    double m_to = 0.0;
    double m_value = 0.0;
    std::chrono::milliseconds m_duration{0};
    QEasingCurve m_curve;
};

} // namespace kelvo
