#pragma once

#include "platform/async/stream.h"
#include "platform/state/async_element.h"
#include "platform/state/scope.h"

namespace kelvo {

namespace detail {

template<typename T>
class StreamElement final : public AsyncElement<T>
{
public:
    using BuildResult = Stream<T>;
    using Build = std::function<Stream<T>(Ref &)>;
    using AsyncElement<T>::AsyncElement;

protected:
    void buildValue() override
    {
        this->reload([&] {
            const Stream<T> stream = static_cast<const DefinitionOf<StreamElement> &>(*this->definition()).build()(*this);
            std::weak_ptr<Ref> weak = this->weak_from_this();
            this->keepUntilRebuild(stream.listen(
                [weak](const T &value) {
                    if (auto self = weak.lock())
                        static_cast<StreamElement &>(*self).settle(AsyncValue<T>::data(value));
                },
                [weak](const AsyncError &error) {
                    if (auto self = weak.lock())
                        static_cast<StreamElement &>(*self).settle(AsyncValue<T>::error(error));
                }));
        });
    }
};

} // namespace detail

// A holder of the latest value of a stream, as an AsyncValue<T>: loading until the first value,
// then data, or error (keeping the last value). The stream is listened to while the holder
// lives; a rebuild cancels it and listens to the new one, keeping the last value meanwhile.
template<typename T>
class StreamProvider final : public detail::HolderKind<StreamProvider<T>, AsyncValue<T>, detail::StreamElement<T>>
{
    using Base = detail::HolderKind<StreamProvider<T>, AsyncValue<T>, detail::StreamElement<T>>;

public:
    using Base::Base;
};

} // namespace kelvo
