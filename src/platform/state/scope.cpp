/*
 * Keeps a tree of scopes, each holding its overrides, its child scopes and the values it owns,
 * keyed by the holder definition's address. A read finds the owning scope by walking up to the
 * nearest scope that overrides the holder, or else the root. On first use it creates the value
 * there, built from the override or from the holder's own definition. When the owner sits above
 * the reading scope, it checks the value's dependencies against the overrides in between. close()
 * closes the children before it disposes this scope's own values, and attachTo() and of() link a
 * scope to QObject trees through a dynamic property.
 */
#include "platform/state/scope.h"

#include <QVariant>

#include <stdexcept>

namespace kelvo {

namespace {
constexpr char ScopeProperty[] = "_kelvo_state_scope";
}

Scope::Scope(const QList<Override> &overrides, QObject *parent)
    : QObject(parent)
{
    for (const Override &override : overrides) {
        // Assignment into the map means a later override of the same target in the list replaces
        // an earlier one, while both targets are still pushed to m_overrideTargets.
        m_overrides[override.target().get()] = override.replacement();
        m_overrideTargets.push_back(override.target());
    }
}

Scope::Scope(Scope &parentScope, const QList<Override> &overrides, QObject *parent)
    : Scope(overrides, parent)
{
    // The delegating constructor has already stored the overrides; registering as a child lets the
    // parent's close() reach this scope.
    m_parent = &parentScope;
    parentScope.m_children.push_back(this);
}

Scope::~Scope()
{
    // Closing first runs the values' dispose hooks while the parent link and attached objects
    // still exist; unlinking afterwards keeps the parent's list from holding a destroyed scope.
    close();
    if (m_parent)
        std::erase(m_parent->m_children, this);
    // Clears the property only where it still names this scope, so an object since attached to
    // another scope keeps that one; a null QPointer skips objects already destroyed.
    for (const QPointer<QObject> &object : m_attached) {
        if (object && object->property(ScopeProperty).value<QObject *>() == this)
            object->setProperty(ScopeProperty, QVariant());
    }
}

void Scope::close()
{
    // Closing twice does nothing; the destructor calls close() even after a parent's close() has
    // already closed this scope.
    if (m_closed)
        return;
    m_closed = true;
    // Exchanging empties m_children before the loop; clearing each child's m_parent stops its
    // destructor from erasing itself from this scope's list.
    for (Scope *child : std::exchange(m_children, {})) {
        child->close();
        child->m_parent = nullptr;
    }
    // Dispose hooks may still read holders of this scope; nothing new is built meanwhile.
    auto elements = std::exchange(m_elements, {});
    // The local map keeps every value alive until the loop ends, and a remove() made while
    // disposing finds nothing left in the emptied m_elements.
    for (auto &[identity, element] : elements)
        element->dispose();
}

Ref &Scope::elementFor(const detail::DefinitionPtr &definition)
{
    // Values live in the owning scope, which may be an ancestor of this one.
    Scope *owner = ownerOf(definition.get());
    if (owner->m_closed)
        throw std::logic_error("a state holder was read from a closed scope");
    Ref *element = nullptr;
    const auto found = owner->m_elements.find(definition.get());
    if (found != owner->m_elements.end()) {
        element = found->second.get();
    } else {
        // Only the owner's overrides are consulted: by ownerOf's rule it either overrides this
        // holder or is the root. Example: child C overrides P; a read of P from C's own child
        // walks up to C and builds P there from the replacement.
        const auto overridden = owner->m_overrides.find(definition.get());
        const detail::DefinitionPtr &how = overridden != owner->m_overrides.end() ? overridden->second : definition;
        // The element keeps `definition` as its identity (the key that remove() looks up) and
        // `how` as the definition it is built from.
        std::shared_ptr<Ref> created = how->createElement(*owner, definition, how);
        owner->m_elements.emplace(definition.get(), created);
        // Built for a read only: gone again at the next turn unless something observes it.
        created->scheduleDisposalCheck();
        element = created.get();
    }
    // A value owned by this very scope was built with its overrides; only one owned above may have
    // missed them.
    if (owner != this)
        checkScopedDependencies(*element, owner);
    return *element;
}

void Scope::checkScopedDependencies(Ref &element, Scope *owner)
{
    // Gathers the identities overridden by this scope and every scope up to, but not including,
    // the owner; these are the overrides the owner's build cannot see.
    std::unordered_map<const detail::HolderDefinition *, bool> overridden;
    for (Scope *scope = this; scope && scope != owner; scope = scope->m_parent) {
        for (const auto &[identity, replacement] : scope->m_overrides)
            overridden.emplace(identity, true);
    }
    if (overridden.empty())
        return;
    // Its dependencies are known once it is built (the read that follows would build it anyway).
    element.ensureFresh();
    // Depth-first walk over the transitive dependencies; `seen` makes a dependency reached by
    // several paths, or by a cycle, be visited once. Matching goes by identity, so an overridden
    // holder is found whatever definition built it.
    std::vector<Ref *> pending{&element};
    std::unordered_map<Ref *, bool> seen;
    while (!pending.empty()) {
        Ref *current = pending.back();
        pending.pop_back();
        for (const std::shared_ptr<Ref> &dependency : current->m_dependencies) {
            if (!seen.emplace(dependency.get(), true).second)
                continue;
            // Example: a page scope overrides the selected patient; a holder owned by the root
            // that watches the selected patient, read through the page scope, throws here.
            if (overridden.contains(dependency->m_identity.get()))
                throw ScopedDependencyError(
                    QStringLiteral("A holder of %1 reached through a nested scope depends on a holder of %2 that the nested "
                                   "scope overrides, but is built in the scope above: list it with .scoped() among the nested "
                                   "scope's overrides")
                        .arg(element.valueTypeName(), dependency->valueTypeName())
                        .toStdString());
            pending.push_back(dependency.get());
        }
    }
}

// Unlike elementFor, it never creates a value and does not check whether the scope is closed;
// nullptr when no value is held.
Ref *Scope::existing(const detail::DefinitionPtr &definition)
{
    Scope *owner = ownerOf(definition.get());
    const auto found = owner->m_elements.find(definition.get());
    return found != owner->m_elements.end() ? found->second.get() : nullptr;
}

// Example: root ← A ← B with A overriding X; B.ownerOf(X) returns A, and for a holder nobody
// overrides it returns the root.
Scope *Scope::ownerOf(const detail::HolderDefinition *definition)
{
    Scope *scope = this;
    for (;;) {
        if (scope->m_overrides.contains(definition) || !scope->m_parent)
            return scope;
        scope = scope->m_parent;
    }
}

void Scope::remove(Ref &element)
{
    const auto found = m_elements.find(element.m_identity.get());
    // Erases only when the map still holds this very element, so a different element stored under
    // the same identity stays.
    if (found != m_elements.end() && found->second.get() == &element)
        m_elements.erase(found);
}

void Scope::updateOverrides(const QList<Override> &overrides)
{
    for (const Override &override : overrides) {
        // The second member of insert_or_assign is true only for a new key, so a target that was
        // already overridden is not added to m_overrideTargets again.
        if (m_overrides.insert_or_assign(override.target().get(), override.replacement()).second)
            m_overrideTargets.push_back(override.target());
        const auto found = m_elements.find(override.target().get());
        if (found != m_elements.end()) {
            // An existing value switches to the new definition and is marked dirty rather than
            // rebuilt here.
            found->second->m_definition = override.replacement();
            found->second->mark(Ref::Freshness::Dirty);
        }
    }
    // All overrides in the list are applied and marked before flushIfIdle is called once.
    Ref::flushIfIdle();
}

void Scope::attachTo(QObject *object)
{
    // Stores the scope as a QObject pointer, which is the form of() reads back.
    object->setProperty(ScopeProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    m_attached.emplace_back(object);
}

Scope *Scope::of(const QObject *object)
{
    // Walks the QObject parent chain, so the nearest attached object wins over ones further up.
    for (; object; object = object->parent()) {
        const QVariant attached = object->property(ScopeProperty);
        if (attached.isValid())
            return static_cast<Scope *>(attached.value<QObject *>());
    }
    return nullptr;
}

} // namespace kelvo
