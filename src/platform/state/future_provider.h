#pragma once

#include "platform/async/detached_task.h"
#include "platform/state/async_element.h"
#include "platform/state/scope.h"

#include <QCoro/QCoroTask>

namespace kelvo {

namespace detail {

template<typename T>
class FutureElement final : public AsyncElement<T>
{
public:
    using BuildResult = QCoro::Task<T>;
    using Build = std::function<QCoro::Task<T>(Ref &)>;
    using AsyncElement<T>::AsyncElement;

protected:
    void buildValue() override
    {
        const int generation = ++m_generation;
        this->reload([&] {
            QCoro::Task<T> task = static_cast<const DefinitionOf<FutureElement> &>(*this->definition()).build()(*this);
            runDetached(complete(std::move(task), this->shared_from_this(), generation));
        });
    }

private:
    // Holds the element while the task runs; a result that arrives after a rebuild or the
    // disposal is dropped.
    static QCoro::Task<> complete(QCoro::Task<T> task, std::shared_ptr<Ref> self, int generation)
    {
        std::optional<AsyncValue<T>> outcome;
        try {
            outcome = AsyncValue<T>::data(co_await std::move(task));
        } catch (...) {
            outcome = AsyncValue<T>::error(AsyncError::current());
        }
        auto &element = static_cast<FutureElement &>(*self);
        if (element.mounted() && generation == element.m_generation)
            element.settle(*outcome);
    }

    int m_generation = 0;
};

} // namespace detail

// A holder of the result of an asynchronous computation, as an AsyncValue<T>: loading until
// the task ends, then data or error. A rebuild (a watched holder changed) starts the task again
// and keeps the previous value while it loads. Write the build as a coroutine that takes its
// arguments by value and does not use its captures after an await.
template<typename T>
class FutureProvider final : public detail::HolderKind<FutureProvider<T>, AsyncValue<T>, detail::FutureElement<T>>
{
    using Base = detail::HolderKind<FutureProvider<T>, AsyncValue<T>, detail::FutureElement<T>>;

public:
    using Base::Base;
};

} // namespace kelvo
