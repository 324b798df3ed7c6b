/*
 * Holds listeners weakly and guards the list: null and already-held listeners are not added,
 * removal also prunes entries whose listener is gone, and notifying first collects strong
 * references to the live ones and then calls the chosen event on each, in the order added.
 */
#include "platform/window/window_manager.h"

#include <algorithm>

namespace kelvo {

void WindowManager::addListener(const std::shared_ptr<WindowListener> &listener)
{
    if (listener && !hasListener(listener))
        m_listeners.push_back(listener);
}

void WindowManager::removeListener(const std::shared_ptr<WindowListener> &listener)
{
    // Also drops every expired entry, the only place where dead weak references leave the list.
    std::erase_if(m_listeners, [&](const std::weak_ptr<WindowListener> &held) {
        const std::shared_ptr<WindowListener> alive = held.lock();
        return !alive || alive == listener;
    });
}

bool WindowManager::hasListener(const std::shared_ptr<WindowListener> &listener) const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [&](const std::weak_ptr<WindowListener> &held) { return held.lock() == listener; });
}

void WindowManager::notifyListeners(void (WindowListener::*event)())
{
    // A listener may add or remove listeners while it hears the event: call the ones present now.
    std::vector<std::shared_ptr<WindowListener>> alive;
    for (const std::weak_ptr<WindowListener> &held : m_listeners) {
        if (std::shared_ptr<WindowListener> listener = held.lock())
            alive.push_back(std::move(listener));
    }
    for (const std::shared_ptr<WindowListener> &listener : alive)
        ((*listener).*event)();
}

} // namespace kelvo
