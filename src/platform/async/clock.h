#pragma once

#include <QDateTime>
#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace kelvo {

// Every delay and every reading of the time in the system goes through a Clock, so that tests
// run the waits on a manual clock instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;

    // Completes after the delay (on the UI thread).
    virtual QCoro::Task<> sleep(std::chrono::milliseconds delay) = 0;

    // Calls `callback` once after the delay, unless `context` is destroyed first or the
    // returned timer is cancelled.
    virtual void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback) = 0;

    // The process-wide clock; the system clock unless a test installed another.
    static Clock &instance();
    static void setInstance(Clock *clock); // nullptr restores the system clock
};

} // namespace kelvo
