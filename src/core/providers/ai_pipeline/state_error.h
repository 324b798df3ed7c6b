#pragma once

#include <QString>

#include <stdexcept>

namespace kelvo {

// The system is not in a state in which the operation can go on ("Local audio recording is not
// available."). Its text form, as stored on a failed task, is "Bad state: " and the message.
class StateError : public std::logic_error
{
public:
    explicit StateError(const QString &message)
        : std::logic_error(message.toStdString())
    {
    }
    explicit StateError(const char *message)
        : std::logic_error(message)
    {
    }
};

// The text form of a failure: "Bad state: " + message for a StateError, else its message.
QString failureText(const std::exception &error);

} // namespace kelvo
