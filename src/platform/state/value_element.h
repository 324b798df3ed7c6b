/*
 * Stores a typed holder value and its listeners on top of Ref's dependency and freshness tracking.
 * A build goes through performBuild: it runs the subclass's buildValue, turns a thrown exception
 * into the stored error, and reports whether the value changed. publishBuiltChange then marks
 * dependents dirty and notifies listeners with the value from before the build. Outside builds,
 * setValue does the comparison and publishing itself. The Ref templates at the end resolve another
 * holder and cast its element to ValueElement<V> to watch, read, listen to or invalidate it.
 */
#pragma once

#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/state/holder.h"

#include <concepts>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

namespace kelvo::detail {

// The readable form of a mangled C++ type name.
QString demangledTypeName(const char *mangled);

// Used to suppress notifications when a new value equals the old one; for a type without ==, every
// rebuild or setValue counts as a change.
template<typename V>
bool differs(const V &a, const V &b)
{
    if constexpr (std::equality_comparable<V>)
        return !(a == b);
    else
        return true; // without ==, every new value counts as a change
}

template<typename V>
using Listener = std::function<void(const V *previous, const V &next)>;

// Normalises both listener shapes into Listener<V>; the one-argument form is wrapped and ignores
// `previous`, and any other shape fails the static_assert at compile time.
template<typename V, typename Callback>
Listener<V> adaptListener(Callback callback)
{
    if constexpr (std::is_invocable_v<Callback &, const V *, const V &>) {
        return Listener<V>(std::move(callback));
    } else {
        static_assert(std::is_invocable_v<Callback &, const V &>,
                      "a listener takes (const V *previous, const V &next) or (const V &next)");
        return [callback = std::move(callback)](const V *, const V &next) mutable { callback(next); };
    }
}

// The value of one holder in one scope, with its listeners.
template<typename V>
class ValueElement : public Ref
{
public:
    ValueElement(Scope &scope, DefinitionPtr identity, DefinitionPtr definition)
        : Ref(scope, std::move(identity), std::move(definition))
    {
    }

    // The current value, built first when needed; rethrows a failure of the build.
    const V &currentValue()
    {
        ensureFresh();
        // An error comes first: a failed build resets m_value, so readers get the exception, not a
        // stale value.
        if (m_error)
            std::rethrow_exception(m_error);
        if (!m_value)
            throw std::logic_error("a state holder was read before its first build finished");
        return *m_value;
    }

    // The value as its own notifier sees it: also during a rebuild (then the previous one).
    const V &stateValue()
    {
        // Calling ensureFresh during its own build would start that build again; skipping it
        // returns the value from before the rebuild, or what the build has already set.
        if (!isBuilding())
            ensureFresh();
        if (!m_value)
            throw std::logic_error("a notifier's state was read before its first build finished");
        return *m_value;
    }

    // Replaces the value from outside a build (a notifier's setState, an asynchronous result).
    void setValue(V value)
    {
        // Inside a build the change is compared and published later by performBuild and
        // publishBuiltChange, so it is only stored here.
        if (isBuilding()) {
            m_value = std::move(value);
            m_error = nullptr;
            return;
        }
        // A result arriving after disposal is dropped without notifying anyone.
        if (!mounted())
            return;
        std::optional<V> previous = std::move(m_value);
        m_value = std::move(value);
        m_error = nullptr;
        // Example: setValue(5) when the value is already 5 returns here; with no previous value
        // (the first one) it always continues and notifies.
        if (previous && !differs(*previous, *m_value))
            return;
        markDependentsDirty();
        notify(previous ? &*previous : nullptr);
        flushIfIdle();
    }

    Subscription addListener(Listener<V> listener, bool fireImmediately)
    {
        ensureFresh();
        // The entry is shared by m_listeners and the subscription; its active flag makes
        // cancelling idempotent and skips listeners cancelled after a notification copied the
        // list.
        auto entry = std::make_shared<Entry>(Entry{std::move(listener)});
        m_listeners.push_back(entry);
        observerAdded();
        // The subscription holds only a weak pointer: if it outlives the element, cancelling just
        // clears the flag.
        std::weak_ptr<Ref> weak = weak_from_this();
        Subscription subscription([weak, entry] {
            if (!entry->active)
                return;
            entry->active = false;
            if (auto self = weak.lock())
                static_cast<ValueElement &>(*self).removeListener(entry);
        });
        // Nothing fires while there is an error or no value; the value is copied first so that the
        // listener gets a stable reference even if it changes this holder.
        if (fireImmediately && m_value && !m_error) {
            const V now = *m_value;
            call(*entry, nullptr, now);
        }
        return subscription;
    }

    QString valueTypeName() const final { return demangledTypeName(typeid(V).name()); }

protected:
    // Sets m_value (or throws) for a build.
    virtual void buildValue() = 0;

    bool performBuild() final
    {
        // Example: previous 3, the build throws: the error is stored, the value reset and the
        // result is true. A previous error followed by a build that returns 3 is also a change,
        // through failedBefore.
        std::optional<V> previous = m_value;
        const bool failedBefore = bool(m_error);
        m_error = nullptr;
        try {
            buildValue();
        } catch (...) {
            m_error = std::current_exception();
            m_value.reset();
        }
        if (!previous && !failedBefore)
            return false; // the first build
        const bool changed = m_error || failedBefore || !previous || !m_value || differs(*previous, *m_value);
        // The previous value is kept only when there is a change to publish; otherwise it is
        // discarded.
        if (changed)
            m_previousBeforeBuild = std::move(previous);
        return changed;
    }

    void publishBuiltChange() final
    {
        // Exchanging clears the stored previous value, so a later publish cannot report a stale
        // one.
        std::optional<V> previous = std::exchange(m_previousBeforeBuild, std::nullopt);
        markDependentsDirty();
        notify(previous ? &*previous : nullptr);
    }

    std::optional<V> m_value;
    std::exception_ptr m_error;

private:
    struct Entry
    {
        Listener<V> callback;
        bool active = true;
    };

    void notify(const V *previous)
    {
        // Listeners hear only successful values; an error is reported to readers, not to
        // listeners.
        if (!m_value || m_error)
            return;
        std::optional<V> before = previous ? std::optional<V>(*previous) : std::nullopt;
        // The deferred call captures copies of the listener list, the previous value and the next
        // value: listeners added afterwards are not called for this change, and later changes to
        // m_value do not alter what is delivered.
        notifyOutsideBuilds([entries = m_listeners, before = std::move(before), next = *m_value] {
            for (const auto &entry : entries) {
                if (entry->active)
                    call(*entry, before ? &*before : nullptr, next);
            }
        });
    }

    static void call(Entry &entry, const V *previous, const V &next)
    {
        // A throwing listener is reported as an asynchronous error and does not stop the loop over
        // the others.
        try {
            entry.callback(previous, next);
        } catch (...) {
            reportAsyncError(AsyncError::current());
        }
    }

    void removeListener(const std::shared_ptr<Entry> &entry)
    {
        // Reached only from the subscription after its flag is cleared, so each observerRemoved
        // pairs with exactly one observerAdded.
        std::erase(m_listeners, entry);
        observerRemoved();
    }

    std::vector<std::shared_ptr<Entry>> m_listeners;
    std::optional<V> m_previousBeforeBuild;
};

} // namespace kelvo::detail

namespace kelvo {

template<typename V>
V Ref::watch(const Holder<V> &holder)
{
    Ref &dependency = resolve(holder.definition());
    // The dependency is recorded before the read, so it exists even when the dependency's build
    // throws and a later change still rebuilds this value.
    addDependency(dependency);
    return static_cast<detail::ValueElement<V> &>(dependency).currentValue();
}

template<typename V>
V Ref::read(const Holder<V> &holder)
{
    // No dependency is recorded: later changes of the holder do not rebuild this value.
    return static_cast<detail::ValueElement<V> &>(resolve(holder.definition())).currentValue();
}

template<typename V, typename Callback>
void Ref::listen(const Holder<V> &holder, Callback callback, bool fireImmediately)
{
    auto &target = static_cast<detail::ValueElement<V> &>(resolve(holder.definition()));
    // The subscription ends at the next rebuild; that build registers the listener again if it
    // calls listen() again.
    keepUntilRebuild(target.addListener(detail::adaptListener<V>(std::move(callback)), fireImmediately));
}

template<typename V>
void Ref::invalidate(const Holder<V> &holder)
{
    // A holder with no value yet has nothing to mark; it will be built fresh at its first use
    // anyway.
    if (Ref *target = existing(holder.definition())) {
        target->mark(Freshness::Dirty);
        flushIfIdle();
    }
}

} // namespace kelvo
