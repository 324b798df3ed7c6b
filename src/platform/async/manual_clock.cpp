/*
 * Keeps pending callbacks and sleeps in an unsorted vector, each with an absolute due time in
 * elapsed milliseconds and a start order. advance repeatedly picks the earliest entry, moves both
 * the elapsed counter and the wall time to it, and runs it. Each callback therefore reads now() at
 * its own due time and may add work that still runs within the same advance.
 */
#include "platform/async/manual_clock.h"

#include <algorithm>

namespace kelvo {

struct ManualClock::SleepAwaiter
{
    ManualClock *clock;
    std::chrono::milliseconds delay;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // A sleep has no context, so it is always resumed once it falls due.
        clock->schedule(delay, nullptr, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

ManualClock::ManualClock(QDateTime start)
    : m_now(std::move(start))
{
}

// Sleeps still pending are never resumed: their coroutines stay suspended.
ManualClock::~ManualClock() = default;

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds delay)
{
    co_await SleepAwaiter{this, delay};
}

void ManualClock::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback)
{
    schedule(delay, context, std::move(callback));
}

void ManualClock::schedule(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback)
{
    // Negative delays count as zero: with elapsed at 500 and a delay of -20, due is 500, and even
    // advance(0) runs it.
    const std::int64_t due = m_elapsed + std::max<std::int64_t>(0, delay.count());
    m_pending.push_back(Pending{due, m_nextOrder++, context != nullptr, context, std::move(callback)});
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const std::int64_t target = m_elapsed + std::max<std::int64_t>(0, by.count());
    for (;;) {
        // Callbacks may schedule more work, also work that falls due before the target.
        auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_pending.end() || next->due > target)
            break;
        Pending due = std::move(*next);
        m_pending.erase(next);
        m_now = m_now.addMSecs(due.due - m_elapsed);
        m_elapsed = due.due;
        // A dropped entry still moves time to its due point before it is skipped.
        if (due.hasContext && !due.context)
            continue;
        due.callback();
    }
    // Example: elapsed 0, one shot due at 300, advance(500): the shot runs reading start+300 ms,
    // then the clock ends at 500.
    m_now = m_now.addMSecs(target - m_elapsed);
    m_elapsed = target;
}

namespace {

template<typename Pending>
bool isLive(const Pending &pending)
{
    return !pending.hasContext || pending.context;
}

} // namespace

int ManualClock::livePendingCount() const
{
    return int(std::count_if(m_pending.begin(), m_pending.end(), [](const Pending &pending) { return isLive(pending); }));
}

std::optional<std::chrono::milliseconds> ManualClock::nextDueIn() const
{
    std::optional<std::int64_t> first;
    for (const Pending &pending : m_pending) {
        if (isLive(pending) && (!first || pending.due < *first))
            first = pending.due;
    }
    if (!first)
        return std::nullopt;
    return std::chrono::milliseconds(*first - m_elapsed);
}

} // namespace kelvo
