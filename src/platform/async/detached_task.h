#pragma once

#include "platform/async/async_error.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace kelvo {

// Receives every error that escapes a detached task (and every stream error nobody handles).
using AsyncErrorHook = std::function<void(const AsyncError &error)>;

// Installs the one asynchronous error hook; an empty function restores the default, which
// prints "Error: " followed by the error's text.
void setAsyncErrorHook(AsyncErrorHook hook);

// Hands an error to the asynchronous error hook.
void reportAsyncError(const AsyncError &error);

// Starts a task without waiting for it ("fire and forget"). The task runs on as its own
// coroutine; an exception that escapes it goes to the asynchronous error hook.
void runDetached(QCoro::Task<> task);

template<typename T>
void runDetached(QCoro::Task<T> task)
{
    runDetached([](QCoro::Task<T> inner) -> QCoro::Task<> { co_await std::move(inner); }(std::move(task)));
}

} // namespace kelvo
