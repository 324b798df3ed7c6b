#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <exception>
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

inline void spin(const bool &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!done)
        throw std::runtime_error("the coroutine did not finish in time");
}
} // namespace detail

// Runs a coroutine to its end on the event loop and returns its result or rethrows its
// exception (QCoro::waitFor neither rethrows nor times out). Use outside coroutines, then assert.
template <class T>
T waitFor(QCoro::Task<T> task, int timeoutMs = 60000)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    QCoro::Task<> runner = detail::capture(std::move(task), result, failure, done);
    detail::spin(done, timeoutMs);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void waitFor(QCoro::Task<> task, int timeoutMs = 60000)
{
    std::exception_ptr failure;
    bool done = false;
    QCoro::Task<> runner = detail::capture(std::move(task), failure, done);
    detail::spin(done, timeoutMs);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kelvo::test
