#pragma once

#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/async/subscription.h"

#include <functional>
#include <memory>
#include <vector>

namespace kelvo {

namespace detail {

template<typename T>
struct StreamListener
{
    std::function<void(const T &)> onData;
    std::function<void(const AsyncError &)> onError;
    bool active = true;

    void data(const T &value)
    {
        if (active && onData)
            onData(value);
    }
    void error(const AsyncError &error)
    {
        if (!active)
            return;
        if (onError)
            onError(error);
        else
            reportAsyncError(error); // an error nobody handles is still seen
    }
};

} // namespace detail

// What a stream's source pushes into: one per listener. Pushes after the listener cancelled
// are dropped, so a source may keep a sink without tracking the cancel itself.
template<typename T>
class StreamSink
{
public:
    explicit StreamSink(std::shared_ptr<detail::StreamListener<T>> listener)
        : m_listener(std::move(listener))
    {
    }

    void add(const T &value) const { m_listener->data(value); }
    void addError(const AsyncError &error) const { m_listener->error(error); }
    bool isActive() const { return m_listener->active; }

private:
    std::shared_ptr<detail::StreamListener<T>> m_listener;
};

// A sequence of values (and errors) delivered on the UI thread. A stream is a recipe: every
// listen opens the source anew (a query stream opens one listen per subscriber). The
// subscription that listen returns cancels the listener when it is destroyed.
template<typename T>
class Stream
{
public:
    // Opens the source for one listener; returns what ends it (may be empty).
    using Source = std::function<std::function<void()>(StreamSink<T> sink)>;
    using OnData = std::function<void(const T &)>;
    using OnError = std::function<void(const AsyncError &)>;

    // A stream that never delivers anything.
    Stream() = default;
    explicit Stream(Source source)
        : m_source(std::make_shared<Source>(std::move(source)))
    {
    }

    // A stream of one value, delivered at once, inside listen().
    static Stream value(T value)
    {
        return Stream([value = std::move(value)](StreamSink<T> sink) {
            sink.add(value);
            return std::function<void()>();
        });
    }

    // A stream of one error, delivered at once, inside listen().
    static Stream error(AsyncError error)
    {
        return Stream([error = std::move(error)](StreamSink<T> sink) {
            sink.addError(error);
            return std::function<void()>();
        });
    }

    // Without `onError`, an error goes to the asynchronous error hook.
    Subscription listen(OnData onData, OnError onError = {}) const
    {
        auto listener = std::make_shared<detail::StreamListener<T>>();
        listener->onData = std::move(onData);
        listener->onError = std::move(onError);
        if (!m_source)
            return Subscription([listener] { listener->active = false; });
        auto stop = std::make_shared<std::function<void()>>((*m_source)(StreamSink<T>(listener)));
        return Subscription([listener, stop] {
            listener->active = false;
            if (*stop)
                (*stop)();
        });
    }

    // A stream of `transform(value)` for each value of this one; errors pass through.
    template<typename Transform, typename R = std::invoke_result_t<Transform, const T &>>
    Stream<R> map(Transform transform) const
    {
        const Stream self = *this;
        return Stream<R>([self, transform](StreamSink<R> sink) {
            auto subscription = std::make_shared<Subscription>(self.listen(
                [sink, transform](const T &value) { sink.add(transform(value)); },
                [sink](const AsyncError &error) { sink.addError(error); }));
            return std::function<void()>([subscription] { subscription->cancel(); });
        });
    }

private:
    std::shared_ptr<const Source> m_source;
};

// A broadcast source: every value or error added goes to every current listener.
template<typename T>
class StreamController
{
public:
    StreamController()
        : m_listeners(std::make_shared<Listeners>())
    {
    }

    void add(const T &value)
    {
        for (const auto &listener : snapshot())
            listener->data(value);
    }

    void addError(const AsyncError &error)
    {
        for (const auto &listener : snapshot())
            listener->error(error);
    }

    Stream<T> stream() const
    {
        std::weak_ptr<Listeners> weak = m_listeners;
        return Stream<T>([weak](StreamSink<T> sink) -> std::function<void()> {
            auto listeners = weak.lock();
            if (!listeners)
                return {};
            auto listener = std::make_shared<detail::StreamListener<T>>();
            listener->onData = [sink](const T &value) { sink.add(value); };
            listener->onError = [sink](const AsyncError &error) { sink.addError(error); };
            listeners->push_back(listener);
            return [weak, listener] {
                listener->active = false;
                if (auto current = weak.lock())
                    std::erase(*current, listener);
            };
        });
    }

    int listenerCount() const { return int(m_listeners->size()); }

private:
    using Listeners = std::vector<std::shared_ptr<detail::StreamListener<T>>>;

    Listeners snapshot() const { return *m_listeners; }

    std::shared_ptr<Listeners> m_listeners;
};

} // namespace kelvo
