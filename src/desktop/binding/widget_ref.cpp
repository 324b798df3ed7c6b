/*
 * Binds a widget to the Scope found on it or its nearest ancestor and runs its build there. The
 * event filter retries the binding on reparent, polish and show, and rebuilds go through the
 * FrameScheduler. A change of scope drops the watches, resubscribes the listeners and marks a
 * rebuild. Effects run after the frame and keep their cleanup until their next run or the widget's
 * destruction.
 */
#include "desktop/binding/widget_ref.h"

#include "platform/async/async_error.h"
#include "platform/async/clock.h"
#include "platform/async/detached_task.h"

#include <QEvent>

#include <stdexcept>

namespace kelvo {

WidgetRef::WidgetRef(QWidget *widget)
    : m_widget(widget)
{
    // The filter lets eventFilter retry the binding later, since a widget often gets its scoped
    // ancestor only after construction.
    m_widget->installEventFilter(this);
}

WidgetRef::~WidgetRef()
{
    if (m_widget)
        m_widget->removeEventFilter(this);
    // Subscriptions end before the effect cleanups run; a cleanup that throws is reported and the
    // remaining cleanups still run.
    m_watches.clear();
    m_listeners.clear();
    for (auto &[name, slot] : m_effects) {
        if (auto cleanup = std::exchange(slot.cleanup, nullptr)) {
            try {
                cleanup();
            } catch (...) {
                reportAsyncError(AsyncError::current());
            }
        }
    }
}

void WidgetRef::setBuild(std::function<void()> build)
{
    m_build = std::move(build);
    m_built = false;
    if (bindToScope())
        runBuild();
}

bool WidgetRef::hasScope()
{
    return bindToScope();
}

Scope &WidgetRef::scope()
{
    if (!bindToScope())
        throw std::logic_error("a widget used state holders without a state scope above it");
    return *m_scope;
}

// Finds the scope above the widget; when it differs from the one in use, watches and
// listeners move to it and the widget is built again. True when the widget has a scope.
bool WidgetRef::bindToScope()
{
    Scope *found = m_widget ? Scope::of(m_widget) : nullptr;
    if (m_bound && found == m_scope)
        return m_scope != nullptr;
    m_bound = found != nullptr;
    m_scope = found;
    // Any change of scope, including losing it, drops every watch and cancels every listener; the
    // next build makes the watches again.
    m_watches.clear();
    for (Listener &listener : m_listeners)
        listener.active.cancel();
    if (!found)
        return false;
    for (Listener &listener : m_listeners)
        listener.active = listener.subscribe(*found);
    if (m_built)
        markNeedsBuild(); // the watches went with the old scope
    return true;
}

void WidgetRef::addListener(std::function<Subscription(Scope &)> subscribe)
{
    m_listeners.push_back(Listener{std::move(subscribe), {}});
    // When already bound, the new listener subscribes at once; otherwise a successful lookup
    // subscribes every listener, this one included.
    if (m_bound && m_scope)
        m_listeners.back().active = m_listeners.back().subscribe(*m_scope);
    else
        bindToScope();
}

void WidgetRef::markNeedsBuild()
{
    if (m_needsBuild || !m_build)
        return;
    m_needsBuild = true;
    detail::FrameScheduler::scheduleBuild(*this);
}

void WidgetRef::runBuild()
{
    // Cleared first, so a holder change during the build schedules another build that the same
    // frame's loop picks up.
    m_needsBuild = false;
    if (!m_build || !bindToScope())
        return;
    // Collects the identities this build watches; after a completed build every other watch is
    // erased, ending its subscription.
    m_watchedInBuild.clear();
    m_building = true;
    bool completed = false;
    try {
        m_build();
        completed = true;
    } catch (...) {
        reportAsyncError(AsyncError::current());
    }
    m_building = false;
    m_built = true;
    // After a failed build keep every watch: what it did not reach may matter again.
    if (completed)
        std::erase_if(m_watches, [this](const auto &entry) { return !m_watchedInBuild.contains(entry.first); });
}

void WidgetRef::afterFrame(std::function<void()> callback)
{
    detail::FrameScheduler::addPostFrameCallback(this, std::move(callback));
}

void WidgetRef::delay(std::chrono::milliseconds delay, std::function<void()> callback)
{
    Clock::instance().singleShot(delay, this, std::move(callback));
}

void WidgetRef::scheduleEffect(const QString &name)
{
    afterFrame([this, name] { runEffect(name); });
}

void WidgetRef::runEffect(const QString &name)
{
    EffectSlot &slot = m_effects[name];
    auto next = std::exchange(slot.next, nullptr);
    if (!next)
        return; // already ran in this frame (the effect was declared twice)
    // If the old cleanup or the new run throws, the frame scheduler reports it, and the slot is
    // left with no cleanup.
    if (auto cleanup = std::exchange(slot.cleanup, nullptr))
        cleanup();
    slot.cleanup = next();
}

bool WidgetRef::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Polish:
        case QEvent::Show:
            if (bindToScope() && !m_built && m_build)
                runBuild();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvo
