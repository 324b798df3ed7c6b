#pragma once

#include "platform/async/async_error.h"

#include <concepts>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace kelvo {

// The value of an asynchronous holder: loading, data or error. A reload or an error keeps the
// value it had before (hasValue() stays true), so screens can go on showing it.
template<typename T>
class AsyncValue
{
public:
    enum class Status { Loading, Data, Error };

    AsyncValue() = default; // loading, no value

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue result;
        result.m_status = Status::Data;
        result.m_value = std::move(value);
        return result;
    }
    static AsyncValue error(AsyncError error)
    {
        AsyncValue result;
        result.m_status = Status::Error;
        result.m_error = std::move(error);
        return result;
    }

    // This state, carrying the value of `previous` when it has none of its own (a reload, or
    // an error after data).
    AsyncValue keepingValueOf(const AsyncValue &previous) const
    {
        AsyncValue result = *this;
        if (!result.m_value)
            result.m_value = previous.m_value;
        return result;
    }

    // The same state with `transform` applied to the value, when there is one (a derived
    // holder's value follows its source's loading and errors):
    //   ref.watch(listProvider).map([](const QList<Patient> &patients) { return patients.size(); })
    template<typename F>
    auto map(F transform) const -> AsyncValue<std::decay_t<std::invoke_result_t<F &, const T &>>>
    {
        AsyncValue<std::decay_t<std::invoke_result_t<F &, const T &>>> result;
        result.m_status = decltype(result.m_status)(int(m_status));
        result.m_error = m_error;
        if (m_value)
            result.m_value = std::invoke(transform, *m_value);
        return result;
    }

    Status status() const { return m_status; }
    bool isLoading() const { return m_status == Status::Loading; }
    bool hasError() const { return m_status == Status::Error; }
    bool hasValue() const { return m_value.has_value(); }
    // Loading again while a previous value is still shown.
    bool isRefreshing() const { return isLoading() && hasValue(); }

    // The value (also the one kept through a reload or an error); without one, throws the
    // error, or std::logic_error while loading.
    const T &value() const
    {
        if (m_value)
            return *m_value;
        if (m_error)
            m_error->rethrow();
        throw std::logic_error("the asynchronous value has no value yet");
    }
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    // Only when hasError().
    const AsyncError &error() const
    {
        if (!m_error)
            throw std::logic_error("the asynchronous value has no error");
        return *m_error;
    }

    friend bool operator==(const AsyncValue &a, const AsyncValue &b)
        requires std::equality_comparable<T>
    {
        return a.m_status == b.m_status && a.m_value == b.m_value && a.m_error == b.m_error;
    }

private:
    template<typename>
    friend class AsyncValue;

    Status m_status = Status::Loading;
    std::optional<T> m_value;
    std::optional<AsyncError> m_error;
};

} // namespace kelvo
