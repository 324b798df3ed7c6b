#pragma once

#include <QDateTime>
#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace kelvo {

// A pending single shot that can be cancelled; cancelled when destroyed. Move-only.
class ClockTimer
{
public:
    ClockTimer() = default;
    ClockTimer(ClockTimer &&) noexcept = default;
    ClockTimer &operator=(ClockTimer &&) noexcept = default;
    ~ClockTimer() = default;

    void cancel() { m_context.reset(); }
    // True until it fired or was cancelled.
    bool isActive() const;

private:
    friend class Clock;
    std::unique_ptr<QObject> m_context;
    std::shared_ptr<bool> m_fired;
};

// Every delay and every reading of the time in the system goes through a Clock, so that tests
// run the waits on a manual clock instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;

    // Completes after the delay (on the UI thread).
    virtual QCoro::Task<> sleep(std::chrono::milliseconds delay) = 0;

    // Calls `callback` once after the delay, unless `context` is destroyed first.
    virtual void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback) = 0;

    // Calls `callback` once after the delay, unless the returned timer is cancelled or
    // destroyed first.
    [[nodiscard]] ClockTimer startTimer(std::chrono::milliseconds delay, std::function<void()> callback);

    // The process-wide clock; the system clock unless a test installed another.
    static Clock &instance();
    static void setInstance(Clock *clock); // nullptr restores the system clock
};

// Installs a clock for as long as it lives (tests), then restores the one before.
class ScopedClock
{
public:
    explicit ScopedClock(Clock &clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

private:
    Clock *m_previous;
};

} // namespace kelvo
