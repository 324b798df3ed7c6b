/*
 * Backs ProfileNotifier's wait for a profile: each waiter parks on its own one-shot event, and the
 * events are fired in batches on a queued call.
 */
#include "core/providers/profile_notifier.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kelvo::detail {

QCoro::Task<> ProfileWaiters::next()
{
    auto event = std::make_shared<OneShotEvent>();
    m_waiters.push_back(event);
    co_await event->wait();
}

void ProfileWaiters::release()
{
    if (m_waiters.empty())
        return;
    // The list is swapped out first, so waiters added while a batch is pending wait for the next
    // release.
    auto waiters = std::exchange(m_waiters, {});
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [waiters = std::move(waiters)] {
            for (const auto &event : waiters)
                event->fire();
        },
        Qt::QueuedConnection);
}

} // namespace kelvo::detail
