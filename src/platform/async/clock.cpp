/*
 * Supplies the real clock, the process-wide pointer that Clock::instance() reads, and a
 * cancellable timer built on singleShot.
 */
#include "platform/async/clock.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

namespace kelvo {

namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    QCoro::Task<> sleep(std::chrono::milliseconds delay) override
    {
        co_await QCoro::sleepFor(delay);
    }

    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback) override
    {
        QTimer::singleShot(delay, context, std::move(callback));
    }
};

SystemClock s_systemClock;
// setInstance(nullptr) points back here, so instance() never dereferences null.
Clock *s_clock = &s_systemClock;

} // namespace

Clock &Clock::instance()
{
    return *s_clock;
}

void Clock::setInstance(Clock *clock)
{
    s_clock = clock ? clock : &s_systemClock;
}

ClockTimer Clock::startTimer(std::chrono::milliseconds delay, std::function<void()> callback)
{
    ClockTimer timer;
    // The timer owns a fresh context object; cancelling or destroying the timer deletes it, and
    // singleShot then drops the callback.
    timer.m_context = std::make_unique<QObject>();
    // Shared with the callback, so isActive sees the firing even after the timer has been moved.
    timer.m_fired = std::make_shared<bool>(false);
    singleShot(delay, timer.m_context.get(), [fired = timer.m_fired, callback = std::move(callback)] {
        *fired = true;
        callback();
    });
    return timer;
}

bool ClockTimer::isActive() const
{
    return m_context && !*m_fired;
}

ScopedClock::ScopedClock(Clock &clock)
    : m_previous(&Clock::instance())
{
    Clock::setInstance(&clock);
}

ScopedClock::~ScopedClock()
{
    Clock::setInstance(m_previous);
}

} // namespace kelvo
