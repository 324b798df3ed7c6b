#pragma once

#include "platform/state/async_value.h"
#include "platform/state/value_element.h"

namespace kelvo::detail {

// What the future and stream holders share: a (re)build starts loading while keeping the
// value, and each outcome keeps the last value when it has none of its own.
template<typename T>
class AsyncElement : public ValueElement<AsyncValue<T>>
{
public:
    using ValueElement<AsyncValue<T>>::ValueElement;

protected:
    // Calls `start` (which builds and starts the source); a throw becomes the error state.
    template<typename Start>
    void reload(Start start)
    {
        const AsyncValue<T> previous = current();
        this->m_value = AsyncValue<T>::loading().keepingValueOf(previous);
        try {
            start();
        } catch (...) {
            this->m_value = AsyncValue<T>::error(AsyncError::current()).keepingValueOf(previous);
        }
    }

    void settle(const AsyncValue<T> &outcome) { this->setValue(outcome.keepingValueOf(current())); }

private:
    AsyncValue<T> current() const { return this->m_value.value_or(AsyncValue<T>()); }
};

} // namespace kelvo::detail
