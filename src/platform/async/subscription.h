#pragma once

#include <QObject>

#include <functional>

namespace kelvo {

// A live registration (a stream listener, a state listener). Cancelling it, or destroying it,
// ends the registration; cancelling twice does nothing. Move-only.
class Subscription
{
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel);
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription();

    void cancel();
    bool isActive() const { return bool(m_cancel); }

    // Ties the subscription to `owner`: it is cancelled when the owner is destroyed.
    void bindTo(QObject *owner) &&;

private:
    std::function<void()> m_cancel;
};

} // namespace kelvo
