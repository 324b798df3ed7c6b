#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "platform/async/manual_clock.h"
#include "platform/async/outstanding_request.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kelvo::test {

namespace detail {
template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &failure, bool &done)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
}

inline QCoro::Task<> capture(QCoro::Task<> task, std::exception_ptr &failure, bool &done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
}

// Counts the events that the event loop delivers to the objects of this thread while it lives
// (an event filter of the application), except those of `ignored`.
class EventActivity : public QObject
{
public:
    explicit EventActivity(const QObject *ignored = nullptr)
        : m_ignored(ignored)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventActivity() override { QCoreApplication::instance()->removeEventFilter(this); }

    // The events delivered since the last call.
    int take() { return std::exchange(m_count, 0); }

protected:
    bool eventFilter(QObject *watched, QEvent *) override
    {
        if (watched != m_ignored)
            ++m_count;
        return false;
    }

private:
    const QObject *m_ignored;
    int m_count = 0;
};

// How long the event loop must have delivered nothing, with no request outstanding, before
// the manual clock moves; and the most it moves at once.
inline constexpr std::chrono::milliseconds quietBeforeClockMoves{20};
inline constexpr std::chrono::milliseconds longestClockStep{1000};

// Runs the event loop until `done`, at most `timeoutMs` of real time; blocks while nothing
// happens. With a manual clock, the clock moves only while the code under test waits on nothing
// but the clock: no event was delivered for `quietBeforeClockMoves` and no request awaits its
// reply (OutstandingRequest). It then moves to the next single shot or sleep that falls due,
// never past it, and at most `longestClockStep` at a time, each step after a quiet spell of its
// own; a live stream's push that follows an answer has that spell to arrive.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs, ManualClock *clock = nullptr)
{
    using namespace std::chrono;
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setSingleShot(true);
    EventActivity activity(&wake);
    QElapsedTimer quiet;
    quiet.start();
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Sleep until something happens, or until the clock may move, or at most 50 ms.
        milliseconds wait{50};
        const bool clockWaiting = clock && clock->nextDueIn() && OutstandingRequest::count() == 0;
        if (clockWaiting)
            wait = std::max(milliseconds(0), quietBeforeClockMoves - milliseconds(quiet.elapsed()));
        wait = std::min(wait, milliseconds(std::max<qint64>(0, deadline.remainingTime())));
        if (wait.count() > 0) {
            wake.start(wait);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            wake.stop();
        } else {
            QCoreApplication::processEvents();
        }
        if (activity.take() > 0 || OutstandingRequest::count() > 0) {
            quiet.restart();
            continue;
        }
        if (clock && !done() && milliseconds(quiet.elapsed()) >= quietBeforeClockMoves) {
            if (const std::optional<milliseconds> due = clock->nextDueIn()) {
                clock->advance(std::min(*due, longestClockStep));
                quiet.restart();
            }
        }
    }
    return true;
}

inline void spin(const bool &done, int timeoutMs, ManualClock *clock = nullptr)
{
    if (!spinUntil([&done] { return done; }, timeoutMs, clock))
        throw std::runtime_error("the coroutine did not finish in time");
}
} // namespace detail

// Runs the event loop until it is idle: until a pass delivers no event. Requests still awaiting
// their replies are not waited for. Throws when the loop is still busy after `timeoutMs`.
inline void settle(int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    detail::EventActivity activity;
    do {
        if (deadline.hasExpired())
            throw std::runtime_error("the event loop did not become idle in time");
        QCoreApplication::processEvents();
    } while (activity.take() > 0);
}

// Runs the event loop, driving `clock` as waitFor does, until `done` holds or `timeoutMs` of
// real time passed; tells whether it holds.
inline bool waitUntil(const std::function<bool()> &done, ManualClock &clock, int timeoutMs = 30000)
{
    return detail::spinUntil(done, timeoutMs, &clock);
}

// Runs a coroutine to its end on the event loop and returns its result or rethrows its
// exception (QCoro::waitFor neither rethrows nor times out). Use outside coroutines, then assert.
// With a manual clock, the clock moves while the coroutine waits on nothing else (spinUntil).
template <class T>
T waitFor(QCoro::Task<T> task, int timeoutMs = 60000, ManualClock *clock = nullptr)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    QCoro::Task<> runner = detail::capture(std::move(task), result, failure, done);
    detail::spin(done, timeoutMs, clock);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void waitFor(QCoro::Task<> task, int timeoutMs = 60000, ManualClock *clock = nullptr)
{
    std::exception_ptr failure;
    bool done = false;
    QCoro::Task<> runner = detail::capture(std::move(task), failure, done);
    detail::spin(done, timeoutMs, clock);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kelvo::test
