#pragma once

#include "platform/channel/channel_value.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace kelvo {

// Every failure of a platform channel is a ChannelException; the kinds below say which.
class ChannelException : public std::runtime_error
{
public:
    explicit ChannelException(const QString &what) : std::runtime_error(what.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// The bytes of a message, call or envelope do not follow the codec (truncated, unknown type,
// trailing bytes, bad UTF-8, nesting too deep, ...).
class ChannelFormatException : public ChannelException
{
public:
    using ChannelException::ChannelException;
};

// The other side answered with an error envelope.
class PlatformException : public ChannelException
{
public:
    PlatformException(QString code, std::optional<QString> message = std::nullopt, ChannelValue details = {});

    const QString &code() const { return m_code; }
    const std::optional<QString> &message() const { return m_message; }
    const ChannelValue &details() const { return m_details; }

private:
    QString m_code;
    std::optional<QString> m_message;
    ChannelValue m_details;
};

// Nobody on the other side handles the channel, or its handler does not implement the method.
class MissingPluginException : public ChannelException
{
public:
    using ChannelException::ChannelException;
};

} // namespace kelvo
