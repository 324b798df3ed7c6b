/*
 * Holds a cancel callback that runs at most once: cancel, move-assignment over a live subscription
 * and destruction all go through cancel(), which clears the callback before calling it. bindTo
 * moves the subscription into a child QObject of the owner, so the owner's deletion destroys it
 * and cancels.
 */
#include "platform/async/subscription.h"

namespace kelvo {

namespace {

// Lives as a child of the owner, so the owner's destruction cancels the subscription.
class SubscriptionKeeper final : public QObject
{
public:
    SubscriptionKeeper(QObject *owner, Subscription subscription)
        : QObject(owner)
        , m_subscription(std::move(subscription))
    {
    }

private:
    Subscription m_subscription;
};

} // namespace

Subscription::Subscription(std::function<void()> cancel)
    : m_cancel(std::move(cancel))
{
}

Subscription::Subscription(Subscription &&other) noexcept
    : m_cancel(std::exchange(other.m_cancel, nullptr))
{
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        cancel();
        m_cancel = std::exchange(other.m_cancel, nullptr);
    }
    return *this;
}

Subscription::~Subscription()
{
    cancel();
}

void Subscription::cancel()
{
    // Clearing before the call means a callback that re-enters cancel finds nothing left to run.
    if (auto cancelNow = std::exchange(m_cancel, nullptr))
        cancelNow();
}

void Subscription::bindTo(QObject *owner) &&
{
    new SubscriptionKeeper(owner, std::move(*this));
}

} // namespace kelvo
