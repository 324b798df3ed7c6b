#pragma once

#include <functional>

namespace kelvo::firestore {

// The handle of a snapshot listener: the listener stays registered while the handle lives and
// is removed when it is destroyed or `remove()` is called. Move-only.
class ListenerRegistration
{
public:
    ListenerRegistration() = default;
    explicit ListenerRegistration(std::function<void()> remover) : m_remover(std::move(remover)) {}
    ~ListenerRegistration() { remove(); }

    ListenerRegistration(ListenerRegistration &&other) noexcept : m_remover(std::exchange(other.m_remover, {})) {}
    ListenerRegistration &operator=(ListenerRegistration &&other) noexcept
    {
        if (this != &other) {
            remove();
            m_remover = std::exchange(other.m_remover, {});
        }
        return *this;
    }
    ListenerRegistration(const ListenerRegistration &) = delete;
    ListenerRegistration &operator=(const ListenerRegistration &) = delete;

    bool isActive() const { return bool(m_remover); }
    void remove()
    {
        if (auto remover = std::exchange(m_remover, {}))
            remover();
    }

private:
    std::function<void()> m_remover;
};

} // namespace kelvo::firestore
