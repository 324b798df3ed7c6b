#pragma once

#include <QObject>

#include <coroutine>
#include <vector>

namespace kelvo {

// Coroutines of one object waiting for its next change. `notify` resumes all of them once,
// from the event loop of the owner, however many changes come in a burst; nothing is resumed
// after the owner is gone. (Awaiting a signal directly may resume a coroutine from a queued
// emission after the coroutine has moved on, when the signal fires twice in a row.)
class ChangeWaiters
{
public:
    // `owner` holds this object as a member.
    explicit ChangeWaiters(QObject *owner)
        : m_owner(owner)
    {
    }

    // co_await next(): suspends until after the next `notify`.
    auto next()
    {
        struct Awaiter
        {
            ChangeWaiters *waiters;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { waiters->m_waiting.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

    void notify()
    {
        if (m_waiting.empty() || m_scheduled)
            return;
        m_scheduled = true;
        QMetaObject::invokeMethod(
            m_owner,
            [this] {
                m_scheduled = false;
                const std::vector<std::coroutine_handle<>> waiting = std::exchange(m_waiting, {});
                for (std::coroutine_handle<> handle : waiting)
                    handle.resume();
            },
            Qt::QueuedConnection);
    }

private:
    QObject *m_owner;
    std::vector<std::coroutine_handle<>> m_waiting;
    bool m_scheduled = false;
};

} // namespace kelvo
