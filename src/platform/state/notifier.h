#pragma once

#include "platform/state/scope.h"

namespace kelvo {

template<typename N>
class NotifierProvider;

namespace detail {
template<typename N>
class NotifierElement;
}

// The base of a holder whose value has methods: derive, implement build(), add the methods.
// The notifier object is made at the first read and kept until the value is disposed; build()
// runs again (on the same object) whenever something it watches changes.
//
//   class StartKey : public Notifier<QString> {
//   public:
//       QString build(Ref &ref) override { return ref.watch(preferencesProvider)->startKey(); }
//       void set(const QString &key) { ...; setState(key); }
//   };
//   inline const auto startKeyProvider = NotifierProvider<StartKey>::keepAlive();
template<typename T>
class Notifier
{
public:
    using State = T;

    Notifier() = default;
    virtual ~Notifier() = default;
    Notifier(const Notifier &) = delete;
    Notifier &operator=(const Notifier &) = delete;

    virtual T build(Ref &ref) = 0;

    // The current state (throws while the first build has not produced one).
    const T &state() const { return m_element->stateValue(); }
    // Replaces the state; dependents are rebuilt and listeners called when it differs.
    // Does nothing once the notifier has been disposed.
    void setState(T value) { m_element->setValue(std::move(value)); }

protected:
    Ref &ref() const { return *m_element; }
    bool mounted() const { return m_element->mounted(); }
    // Take one before an await in a method: it keeps this object alive until the method ends,
    // and mounted() then tells whether the holder was disposed meanwhile.
    RefGuard guard() const { return m_element->guard(); }

private:
    template<typename>
    friend class detail::NotifierElement;
    detail::ValueElement<T> *m_element = nullptr;
};

namespace detail {

template<typename N>
class NotifierElement final : public ValueElement<typename N::State>
{
public:
    using BuildResult = std::unique_ptr<N>;
    using Build = std::function<std::unique_ptr<N>(Ref &)>;
    using ValueElement<typename N::State>::ValueElement;

    N &notifier()
    {
        this->ensureFresh();
        if (!m_notifier)
            throw std::logic_error("the notifier could not be made");
        return *m_notifier;
    }

protected:
    void buildValue() override
    {
        if (!m_notifier) {
            m_notifier = static_cast<const DefinitionOf<NotifierElement> &>(*this->definition()).build()(*this);
            static_cast<Notifier<typename N::State> &>(*m_notifier).m_element = this;
        }
        this->m_value = m_notifier->build(*this);
    }

private:
    std::unique_ptr<N> m_notifier;
};

} // namespace detail

// A holder whose value is the state of a notifier N (a class deriving from Notifier<T>);
// keepAlive() / autoDispose() without arguments make N with its default constructor.
template<typename N>
class NotifierProvider final
    : public detail::HolderKind<NotifierProvider<N>, typename N::State, detail::NotifierElement<N>>
{
    using Base = detail::HolderKind<NotifierProvider<N>, typename N::State, detail::NotifierElement<N>>;

public:
    using Base::Base;
    using Base::autoDispose;
    using Base::keepAlive;

    static NotifierProvider keepAlive() { return Base::keepAlive(makeDefault); }
    static NotifierProvider autoDispose() { return Base::autoDispose(makeDefault); }

private:
    static std::unique_ptr<N> makeDefault(Ref &) { return std::make_unique<N>(); }
};

template<typename N>
N &Ref::notifier(const NotifierProvider<N> &holder)
{
    return static_cast<detail::NotifierElement<N> &>(resolve(holder.definition())).notifier();
}

template<typename N>
N &Scope::notifier(const NotifierProvider<N> &holder)
{
    return static_cast<detail::NotifierElement<N> &>(elementFor(holder.definition())).notifier();
}

} // namespace kelvo
