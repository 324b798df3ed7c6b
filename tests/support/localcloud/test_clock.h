#pragma once

#include "platform/async/clock.h"

#include <QList>
#include <QPointer>

namespace kelvo::test {

// A clock that moves only when the test says so; installed as the process clock while it lives.
class TestClock final : public Clock
{
public:
    TestClock();
    ~TestClock() override;

    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback) override;

    // Moves the time on and runs every timer that falls due, in order.
    void advance(std::chrono::milliseconds by);
    int pendingTimers() const;

private:
    struct Timer
    {
        QDateTime due;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> callback;
    };
    QDateTime m_now;
    QList<Timer> m_timers;
};

} // namespace kelvo::test
