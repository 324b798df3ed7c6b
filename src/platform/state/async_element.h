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
        this->m_value = AsyncValue<T>::loading().keepingValueOf(current());
        try {
            start();
        } catch (...) {
            // current(): the build may have dropped the kept value (another owner).
            this->m_value = AsyncValue<T>::error(AsyncError::current()).keepingValueOf(current());
        }
    }

    void settle(const AsyncValue<T> &outcome) { this->setValue(outcome.keepingValueOf(current())); }

    // Another owner: loading from nothing, not with the previous owner's value.
    void ownerChanged() override { this->m_value = AsyncValue<T>::loading(); }

private:
    AsyncValue<T> current() const { return this->m_value.value_or(AsyncValue<T>()); }
};

} // namespace kelvo::detail
