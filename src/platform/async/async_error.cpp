/*
 * Builds AsyncError values from exceptions or plain text, and turns them back into exceptions or
 * text.
 */
#include "platform/async/async_error.h"

#include <stdexcept>

namespace kelvo {

AsyncError AsyncError::current()
{
    return fromException(std::current_exception());
}

AsyncError AsyncError::fromException(std::exception_ptr exception)
{
    return AsyncError{exception, describeException(exception)};
}

AsyncError AsyncError::fromMessage(const QString &message)
{
    // The text is also wrapped in a runtime_error, so rethrow yields a catchable exception for
    // message-only errors too.
    return AsyncError{std::make_exception_ptr(std::runtime_error(message.toStdString())), message};
}

void AsyncError::rethrow() const
{
    if (exception)
        std::rethrow_exception(exception);
    // Reached only when the exception pointer is null, for example in a default-constructed
    // AsyncError.
    throw std::runtime_error(message.toStdString());
}

QString describeException(std::exception_ptr exception)
{
    if (!exception)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace kelvo
