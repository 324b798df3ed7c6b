#pragma once

#include "platform/state/scope.h"

namespace kelvo {

namespace detail {

template<typename T>
class ProviderElement final : public ValueElement<T>
{
public:
    using BuildResult = T;
    using Build = std::function<T(Ref &)>;
    using ValueElement<T>::ValueElement;

protected:
    void buildValue() override
    {
        this->m_value = static_cast<const DefinitionOf<ProviderElement> &>(*this->definition()).build()(*this);
    }
};

} // namespace detail

// A holder of a plain value computed by its build function (rebuilt when what it watches
// changes):
//   inline const auto greetingProvider = Provider<QString>::keepAlive([](Ref &ref) {
//       return QStringLiteral("Hello ") + ref.watch(nameProvider);
//   });
template<typename T>
class Provider final : public detail::HolderKind<Provider<T>, T, detail::ProviderElement<T>>
{
    using Base = detail::HolderKind<Provider<T>, T, detail::ProviderElement<T>>;

public:
    using Base::Base;

    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value = std::move(value)](Ref &) { return value; });
    }
};

} // namespace kelvo
