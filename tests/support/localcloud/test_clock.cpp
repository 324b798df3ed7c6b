/*
 * Keeps its own time and a list of pending timers. advance() moves the time and fires due timers,
 * and sleep() is a timer that fires an event the coroutine awaits.
 */
#include "test_clock.h"

#include "platform/async/one_shot_event.h"

#include <algorithm>

namespace kelvo::test {

TestClock::TestClock()
    : m_now(QDateTime::currentDateTime())
{
    Clock::setInstance(this);
}

TestClock::~TestClock()
{
    Clock::setInstance(nullptr);
}

QCoro::Task<> TestClock::sleep(std::chrono::milliseconds delay)
{
    OneShotEvent done;
    singleShot(delay, &done, [&done] { done.fire(); });
    co_await done.wait();
}

void TestClock::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback)
{
    // hasContext separates a timer that had no context from one whose context was destroyed; only
    // the latter is skipped.
    m_timers.append(Timer{m_now.addMSecs(delay.count()), context, context != nullptr, std::move(callback)});
}

void TestClock::advance(std::chrono::milliseconds by)
{
    const QDateTime target = m_now.addMSecs(by.count());
    for (;;) {
        auto next = std::min_element(m_timers.begin(), m_timers.end(),
                                     [](const Timer &a, const Timer &b) { return a.due < b.due; });
        if (next == m_timers.end() || next->due > target)
            break;
        // The timer is removed before its callback runs, so a callback may add timers, which fire
        // in this same call if due by target. With timers at +300 and +1000 ms, advance(500) fires
        // the first at +300 and ends at +500.
        Timer timer = std::move(*next);
        m_timers.erase(next);
        // The time is set to the timer's due time first, so its callback sees its own moment.
        m_now = std::max(m_now, timer.due);
        if (!timer.hasContext || timer.context)
            timer.callback();
    }
    m_now = target;
}

int TestClock::pendingTimers() const
{
    // Timers with a destroyed context stay in the list until they fall due, but they are not
    // counted.
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](const Timer &t) { return !t.hasContext || t.context; }));
}

} // namespace kelvo::test
