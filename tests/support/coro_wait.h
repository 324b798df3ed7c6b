#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "platform/async/manual_clock.h"

#include <QCoro/QCoroTask>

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

// Runs the event loop until `done`; with a manual clock, the clock moves on by `step` every
// 10 ms of real time, so that the waits of the code under test pass while its network
// exchanges really happen.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs, ManualClock *clock = nullptr,
                      std::chrono::milliseconds step = std::chrono::milliseconds(100))
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        if (!clock) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            continue;
        }
        const QDeadlineTimer slice(10);
        while (!slice.hasExpired() && !done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(slice.remainingTime()));
        clock->advance(step);
    }
    return done();
}

inline void spin(const bool &done, int timeoutMs, ManualClock *clock = nullptr)
{
    if (!spinUntil([&done] { return done; }, timeoutMs, clock))
        throw std::runtime_error("the coroutine did not finish in time");
}
} // namespace detail

// Runs the event loop, driving `clock`, until `done` holds or `timeoutMs` of real time passed;
// tells whether it holds.
inline bool waitUntil(const std::function<bool()> &done, ManualClock &clock, int timeoutMs = 30000)
{
    return detail::spinUntil(done, timeoutMs, &clock);
}

// Runs a coroutine to its end on the event loop and returns its result or rethrows its
// exception (QCoro::waitFor neither rethrows nor times out). Use outside coroutines, then assert.
// With a manual clock, the clock is driven as waitUntil does.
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
