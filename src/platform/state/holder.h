#pragma once

#include "platform/state/lifetime.h"
#include "platform/state/ref.h"

#include <memory>

namespace kelvo {

namespace detail {

// What a holder is: its lifetime and how its value object is made. Holders are compared by
// the identity of their definition.
class HolderDefinition
{
public:
    explicit HolderDefinition(Lifetime lifetime)
        : m_lifetime(lifetime)
    {
    }
    virtual ~HolderDefinition() = default;

    Lifetime lifetime() const { return m_lifetime; }
    virtual std::shared_ptr<Ref> createElement(Scope &scope, DefinitionPtr identity, DefinitionPtr self) const = 0;

private:
    Lifetime m_lifetime;
};

template<typename Element>
class DefinitionOf final : public HolderDefinition
{
public:
    using Build = typename Element::Build;

    DefinitionOf(Lifetime lifetime, Build build)
        : HolderDefinition(lifetime)
        , m_build(std::move(build))
    {
    }

    const Build &build() const { return m_build; }

    std::shared_ptr<Ref> createElement(Scope &scope, DefinitionPtr identity, DefinitionPtr self) const override
    {
        return std::make_shared<Element>(scope, std::move(identity), std::move(self));
    }

private:
    Build m_build;
};

} // namespace detail

// Replaces how a holder is built within one scope (and the scopes below it).
class Override
{
public:
    Override(detail::DefinitionPtr target, detail::DefinitionPtr replacement)
        : m_target(std::move(target))
        , m_replacement(std::move(replacement))
    {
    }

    const detail::DefinitionPtr &target() const { return m_target; }
    const detail::DefinitionPtr &replacement() const { return m_replacement; }

private:
    detail::DefinitionPtr m_target;
    detail::DefinitionPtr m_replacement;
};

// A declared state holder whose value (as watch, read and listen see it) is a V. Copies of a
// holder are the same holder.
template<typename V>
class Holder
{
public:
    using Value = V;

    explicit Holder(detail::DefinitionPtr definition)
        : m_definition(std::move(definition))
    {
    }

    const detail::DefinitionPtr &definition() const { return m_definition; }
    Lifetime lifetime() const { return m_definition->lifetime(); }

    // In a nested scope: the holder gets its own value there, built by its own function (for a
    // holder that watches a holder overridden in that scope).
    Override scoped() const { return Override(m_definition, m_definition); }

    friend bool operator==(const Holder &a, const Holder &b) { return a.m_definition == b.m_definition; }

private:
    detail::DefinitionPtr m_definition;
};

namespace detail {

// The declaration helpers shared by every kind of holder.
template<typename Derived, typename V, typename Element>
class HolderKind : public Holder<V>
{
public:
    using Build = typename Element::Build;
    using BuildResult = typename Element::BuildResult;

    using Holder<V>::Holder;
    HolderKind(Lifetime lifetime, Build build)
        : Holder<V>(std::make_shared<DefinitionOf<Element>>(lifetime, std::move(build)))
    {
    }

    static Derived keepAlive(Build build) { return Derived(Lifetime::KeepAlive, std::move(build)); }
    static Derived autoDispose(Build build) { return Derived(Lifetime::AutoDispose, std::move(build)); }

    // Builds the holder with `build` in the scope given this override.
    Override overrideWith(Build build) const
    {
        return Override(this->definition(), std::make_shared<DefinitionOf<Element>>(this->lifetime(), std::move(build)));
    }
};

} // namespace detail

} // namespace kelvo
