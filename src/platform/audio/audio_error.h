#pragma once

#include <QString>

#include <stdexcept>

namespace kelvo {

// The one error type of the audio layer (recorder and player). Its message is meant for the
// physician's log and names the failed step; it never holds recorded sound.
class AudioError : public std::runtime_error
{
public:
    explicit AudioError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kelvo
