#pragma once

#include "platform/state/holder.h"
#include "platform/state/value_element.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <stdexcept>
#include <unordered_map>

namespace kelvo {

// A holder was reached through a nested scope, but it is built in a scope above, and what it
// depends on includes a holder that the nested scope (or one between) overrides: built there,
// it would see the outer value ("0" for the selected patient) instead of the nested one. List
// the holder with holder.scoped() among the nested scope's overrides.
class ScopedDependencyError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Owns the values of state holders. A value is built at its first read in the scope that
// owns it: the nearest scope (this one or one above) that overrides the holder, else the root.
// A nested scope therefore shares every holder with its root except the ones it overrides
// (use Holder::scoped() for a holder that must follow an override of this scope).
//
// Reaching a holder through a nested scope checks, in every build, that it does not depend on
// a holder the nested scope overrides unless it is scoped there too (ScopedDependencyError).
//
// Everything runs on the UI thread. A nested scope must end before the scope above it; when
// the one above ends first, the nested one is closed and refuses further reads.
class Scope final : public QObject
{
    Q_OBJECT

public:
    explicit Scope(const QList<Override> &overrides = {}, QObject *parent = nullptr);
    Scope(Scope &parentScope, const QList<Override> &overrides, QObject *parent = nullptr);
    ~Scope() override;

    template<typename V>
    V read(const Holder<V> &holder)
    {
        return element(holder).currentValue();
    }

    // `callback` takes (const V *previous, const V &next) or (const V &next); with
    // `fireImmediately` it is called at once with previous == nullptr. The holder is observed
    // (kept) while the subscription lives. A widget keeps the subscription as a member, or ties
    // it to itself: scope.listen(holder, ...).bindTo(widget).
    template<typename V, typename Callback>
    [[nodiscard]] Subscription listen(const Holder<V> &holder, Callback callback, bool fireImmediately = false)
    {
        return element(holder).addListener(detail::adaptListener<V>(std::move(callback)), fireImmediately);
    }

    template<typename N>
    N &notifier(const NotifierProvider<N> &holder);

    // Marks the holder's value stale: built again at the next use (at once when listened to).
    template<typename V>
    void invalidate(const Holder<V> &holder)
    {
        if (Ref *target = existing(holder.definition())) {
            target->mark(Ref::Freshness::Dirty);
            Ref::flushIfIdle();
        }
    }

    // Whether the holder currently has a value in the scope that owns it.
    template<typename V>
    bool contains(const Holder<V> &holder) const
    {
        return const_cast<Scope *>(this)->existing(holder.definition()) != nullptr;
    }

    // Replaces overrides of this scope (e.g. a page shows another patient); holders already
    // built with them are built again.
    void updateOverrides(const QList<Override> &overrides);

    Scope *parentScope() const { return m_parent; }

    // Makes this scope the one that `object` and its QObject descendants find with of().
    void attachTo(QObject *object);
    // The scope attached to `object` or its nearest ancestor, or nullptr.
    static Scope *of(const QObject *object);

private:
    friend class Ref;
    friend struct detail::Scheduler;

    template<typename V>
    detail::ValueElement<V> &element(const Holder<V> &holder)
    {
        return static_cast<detail::ValueElement<V> &>(elementFor(holder.definition()));
    }

    Ref &elementFor(const detail::DefinitionPtr &definition);
    Ref *existing(const detail::DefinitionPtr &definition);
    Scope *ownerOf(const detail::HolderDefinition *definition);
    // Throws ScopedDependencyError when `element`, owned by `owner` above this scope, depends on
    // a holder overridden between this scope and `owner`.
    void checkScopedDependencies(Ref &element, Scope *owner);
    void remove(Ref &element);
    void close();

    Scope *m_parent = nullptr;
    bool m_closed = false;
    std::vector<Scope *> m_children;
    std::vector<QPointer<QObject>> m_attached;
    std::unordered_map<const detail::HolderDefinition *, detail::DefinitionPtr> m_overrides;
    // The overridden holders, kept for the scope's life: a family's member that nothing else
    // held would be made anew at the next read, and miss its override.
    std::vector<detail::DefinitionPtr> m_overrideTargets;
    std::unordered_map<const detail::HolderDefinition *, std::shared_ptr<Ref>> m_elements;
};

} // namespace kelvo
