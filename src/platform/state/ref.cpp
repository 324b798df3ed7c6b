/*
 * Runs the elements behind state holders: each Ref keeps strong links to its dependencies, raw
 * links to its dependents, a freshness mark, an observer count, and the hooks and subscriptions of
 * its last build. A change marks dependents for checking and queues observed holders on the shared
 * Scheduler, whose flush rebuilds them with ensureFresh once no build is running. Listener calls
 * made during a build wait in the same loop. Unobserved AutoDispose holders are rechecked one
 * event-loop turn later, then disposed and removed from their scope.
 */
#include "platform/state/ref.h"

#include "platform/async/detached_task.h"
#include "platform/state/holder.h"
#include "platform/state/scope.h"

#include <QCoreApplication>

#include <cxxabi.h>

#include <deque>
#include <stdexcept>

namespace kelvo {

namespace detail {

QString demangledTypeName(const char *mangled)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the mangled name when demangling fails; freeing a null result does nothing.
    const QString name = QString::fromUtf8(status == 0 && readable ? readable : mangled);
    std::free(readable);
    return name;
}

// The one queue of holders to bring up to date (those with listeners whose dependencies
// changed) and the one queue of holders to check for disposal at the next event-loop turn.
struct Scheduler
{
    // Weak, so a holder destroyed after being queued is skipped rather than kept alive.
    static inline std::deque<std::weak_ptr<Ref>> stale;
    // Listener calls held back until the builds under way have ended.
    static inline std::deque<std::function<void()>> notifications;
    // Blocks reentry: a flush started by a listener or rebuild inside the loop returns at once,
    // and the outer loop drains what it queued.
    static inline bool flushing = false;
    // Nonzero while any rebuild is on the stack; listener calls are then queued and flushes
    // deferred.
    static inline int buildDepth = 0;
    static inline std::vector<std::weak_ptr<Ref>> disposalCandidates;
    // Keeps the queued runDisposals call to one per event-loop turn, however many candidates
    // arrive.
    static inline bool disposalPosted = false;

    static void flush()
    {
        if (flushing)
            return;
        flushing = true;
        while (!stale.empty() || !notifications.empty()) {
            // Waiting listener calls run before the next stale holder is rebuilt.
            if (!notifications.empty()) {
                const std::function<void()> notification = std::move(notifications.front());
                notifications.pop_front();
                notification();
                continue;
            }
            std::shared_ptr<Ref> element = stale.front().lock();
            stale.pop_front();
            // Skipped when destroyed, disposed, or already made clean by an earlier rebuild in
            // this loop.
            if (!element || element->m_disposed || element->m_freshness == Ref::Freshness::Clean)
                continue;
            try {
                element->ensureFresh();
            } catch (...) {
                // A failing rebuild is reported, not thrown, so the rest of the queue still runs.
                reportAsyncError(AsyncError::current());
            }
        }
        flushing = false;
    }

    static void scheduleDisposalCheck(Ref &element)
    {
        disposalCandidates.push_back(element.weak_from_this());
        // Without an application instance no check is posted, and candidates just accumulate.
        if (disposalPosted || !QCoreApplication::instance())
            return;
        disposalPosted = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &Scheduler::runDisposals, Qt::QueuedConnection);
    }

    static void runDisposals()
    {
        disposalPosted = false;
        // Disposing a holder may leave its dependencies unobserved: they go in the same pass.
        while (!disposalCandidates.empty()) {
            // Taking the batch lets disposals that add candidates fill a new vector, which the
            // while loop handles next.
            const auto candidates = std::exchange(disposalCandidates, {});
            for (const auto &weak : candidates) {
                std::shared_ptr<Ref> element = weak.lock();
                // Rechecked now: during the turn an observer may have returned or the holder may
                // already be gone.
                if (!element || element->m_disposed || element->isObserved()
                    || element->lifetime() != Lifetime::AutoDispose)
                    continue;
                element->dispose();
                element->m_scope->remove(*element);
            }
        }
    }
};

} // namespace detail

using detail::Scheduler;

// The identity decides the lifetime; the definition (possibly an override's replacement) builds
// the value.
Ref::Ref(Scope &scope, detail::DefinitionPtr identity, detail::DefinitionPtr definition)
    : m_scope(&scope)
    , m_identity(std::move(identity))
    , m_definition(std::move(definition))
{
}

Ref::~Ref() = default;

void Ref::invalidateSelf()
{
    mark(Freshness::Dirty);
    flushIfIdle();
}

void Ref::onDispose(std::function<void()> hook)
{
    // A hook added after disposal runs at once.
    if (m_disposed) {
        hook();
        return;
    }
    m_disposeHooks.push_back(std::move(hook));
}

bool Ref::ownedBy(const QString &owner)
{
    // Only a second, different owner counts: the first call records it. Example: "a" then "b"
    // calls ownerChanged and returns true; "b" again returns false.
    const bool changed = m_owner && *m_owner != owner;
    m_owner = owner;
    if (changed)
        ownerChanged();
    return changed;
}

QObject *Ref::context()
{
    // Made on first use; once disposed it stays null.
    if (!m_context && !m_disposed)
        m_context = std::make_unique<QObject>();
    return m_context.get();
}

RefGuard Ref::guard()
{
    return RefGuard(shared_from_this());
}

void Ref::keepUntilRebuild(Subscription subscription)
{
    if (m_disposed)
        return; // cancelled at once
    m_buildSubscriptions.push_back(std::move(subscription));
}

Lifetime Ref::lifetime() const
{
    return m_identity->lifetime();
}

Ref &Ref::resolve(const detail::DefinitionPtr &definition)
{
    if (m_disposed)
        throw std::logic_error("a disposed state holder was used");
    return m_scope->elementFor(definition);
}

Ref *Ref::existing(const detail::DefinitionPtr &definition)
{
    if (m_disposed)
        return nullptr;
    return m_scope->existing(definition);
}

void Ref::addDependency(Ref &dependency)
{
    if (!m_building)
        return; // a watch outside a build is a read
    if (&dependency == this)
        throw std::logic_error("a state holder watched itself");
    // The insert's result keeps a holder watched twice in one build to one link each way.
    if (dependency.m_dependents.insert(this).second)
        m_dependencies.push_back(dependency.shared_from_this());
}

void Ref::ensureFresh()
{
    if (m_disposed)
        return;
    if (m_building)
        throw std::logic_error("circular dependency between state holders");
    // If a dependency's rebuild marks this holder Dirty meanwhile, the check below leaves it Dirty
    // and it rebuilds.
    if (m_built && m_freshness == Freshness::Check) {
        // All of them, so that a rebuild below reads only fresh values (a diamond is
        // then built once).
        const auto dependencies = m_dependencies;
        for (const auto &dependency : dependencies)
            dependency->ensureFresh();
        if (m_freshness == Freshness::Check)
            m_freshness = Freshness::Clean;
    }
    if (m_built && m_freshness == Freshness::Clean)
        return;
    rebuild();
}

void Ref::rebuild()
{
    // Marks arriving during the build are ignored by mark, since the build reads the newest
    // values.
    m_freshness = Freshness::Clean;
    runDisposeHooks();
    std::exchange(m_buildSubscriptions, {}).clear();
    // The old dependencies stay held through the build, so one watched again is never left
    // unobserved and disposed in between.
    auto previousDependencies = std::exchange(m_dependencies, {});
    for (const auto &dependency : previousDependencies)
        dependency->m_dependents.erase(this);

    // Until the outermost build ends, listener calls are queued and flushes wait.
    ++Scheduler::buildDepth;
    m_building = true;
    const bool changed = performBuild();
    m_building = false;
    --Scheduler::buildDepth;
    m_built = true;

    // Only dependencies this build did not watch again can lose their last observer here.
    releaseDependencies(std::move(previousDependencies));
    if (changed)
        publishBuiltChange();
    flushIfIdle();
}

void Ref::mark(Freshness freshness)
{
    // While building, this holder reads the newest values anyway.
    if (m_disposed || !m_built || m_building || int(freshness) <= int(m_freshness))
        return;
    const bool wasClean = m_freshness == Freshness::Clean;
    m_freshness = freshness;
    // Only leaving Clean spreads Check to dependents and queues the holder, so repeated marks cost
    // nothing. Example: A.mark(Dirty) marks B Check; a second A.mark(Dirty) returns here.
    if (!wasClean)
        return;
    const std::vector<Ref *> dependents(m_dependents.begin(), m_dependents.end());
    for (Ref *dependent : dependents)
        dependent->mark(Freshness::Check);
    // Unobserved holders are not queued; they stay marked until someone next asks for their value.
    if (m_observers > 0)
        Scheduler::stale.push_back(weak_from_this());
}

void Ref::markDependentsDirty()
{
    const std::vector<Ref *> dependents(m_dependents.begin(), m_dependents.end());
    for (Ref *dependent : dependents)
        dependent->mark(Freshness::Dirty);
}

void Ref::observerAdded()
{
    ++m_observers;
}

void Ref::observerRemoved()
{
    --m_observers;
    if (!isObserved())
        scheduleDisposalCheck();
}

void Ref::notifyOutsideBuilds(std::function<void()> notification)
{
    if (Scheduler::buildDepth == 0) {
        notification();
        return;
    }
    // Run later by flush, after the builds under way.
    Scheduler::notifications.push_back(std::move(notification));
}

void Ref::flushIfIdle()
{
    if (Scheduler::buildDepth == 0)
        Scheduler::flush();
}

void Ref::scheduleDisposalCheck()
{
    // KeepAlive holders are never candidates.
    if (!m_disposed && lifetime() == Lifetime::AutoDispose)
        Scheduler::scheduleDisposalCheck(*this);
}

void Ref::releaseDependencies(std::vector<std::shared_ptr<Ref>> dependencies)
{
    for (const auto &dependency : dependencies) {
        if (!dependency->isObserved())
            dependency->scheduleDisposalCheck();
    }
}

void Ref::runDisposeHooks()
{
    // Hooks added while these run wait for the next rebuild or disposal; a throwing hook is
    // reported and the others still run.
    const auto hooks = std::exchange(m_disposeHooks, {});
    for (const auto &hook : hooks) {
        try {
            hook();
        } catch (...) {
            reportAsyncError(AsyncError::current());
        }
    }
}

void Ref::dispose()
{
    if (m_disposed)
        return;
    // Set first, so hooks see a disposed holder and a repeated dispose does nothing.
    m_disposed = true;
    runDisposeHooks();
    // Clearing the taken subscriptions ends them now, not when the element is destroyed.
    std::exchange(m_buildSubscriptions, {}).clear();
    auto dependencies = std::exchange(m_dependencies, {});
    for (const auto &dependency : dependencies)
        dependency->m_dependents.erase(this);
    releaseDependencies(std::move(dependencies));
    m_context.reset();
}

} // namespace kelvo
