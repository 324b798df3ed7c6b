#pragma once

#include "platform/async/clock.h"

#include <QPointer>

#include <coroutine>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvo {

// A clock for tests: time stands still until the test moves it. advance() fires the single
// shots and resumes the sleeps that fall due, one by one in due order (same due time: in the
// order they were started), with now() reading each one's due time while it runs; all of it
// synchronously on the calling (UI) thread. A single shot whose context died is dropped.
//
// Timers measure elapsed time, as real timers do: setNow() moves the wall time only.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 1, 6), QTime(9, 0)));
    ~ManualClock() override;

    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback) override;

    void setNow(const QDateTime &now) { m_now = now; }
    void advance(std::chrono::milliseconds by);

    // Single shots and sleeps not yet due (including ones whose context has died).
    int pendingCount() const { return int(m_pending.size()); }
    // Single shots and sleeps not yet due whose context (when they have one) still lives.
    int livePendingCount() const;
    // How long until the first of those falls due; none when there is none.
    std::optional<std::chrono::milliseconds> nextDueIn() const;

private:
    struct Pending
    {
        std::int64_t due;
        std::uint64_t order;
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> callback;
    };
    struct SleepAwaiter;

    void schedule(std::chrono::milliseconds delay, QObject *context, std::function<void()> callback);

    QDateTime m_now;
    std::int64_t m_elapsed = 0;
    std::uint64_t m_nextOrder = 0;
    std::vector<Pending> m_pending;
};

} // namespace kelvo
