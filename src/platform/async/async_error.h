#pragma once

#include <QString>

#include <exception>

namespace kelvo {

// An error carried by an asynchronous step: the exception itself (so that a caller can rethrow
// it and catch by type) and its text for the console.
struct AsyncError
{
    std::exception_ptr exception;
    QString message;

    // The exception being handled (call from inside a catch block).
    static AsyncError current();
    static AsyncError fromException(std::exception_ptr exception);
    // An error with only a text (rethrown as std::runtime_error).
    static AsyncError fromMessage(const QString &message);

    [[noreturn]] void rethrow() const;

    friend bool operator==(const AsyncError &a, const AsyncError &b)
    {
        return a.exception == b.exception && a.message == b.message;
    }
};

// The text of an exception: what() of a std::exception, "unknown error" for anything else.
QString describeException(std::exception_ptr exception);

} // namespace kelvo
