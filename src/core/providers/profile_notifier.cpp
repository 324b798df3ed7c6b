// GCC 12 reports the std::optional<std::shared_ptr<...>> inside the state holders as maybe
// uninitialized once inlined here (a known false positive of that compiler).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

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
