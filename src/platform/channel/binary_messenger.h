#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kelvo {

// A reply on a channel: the answer's bytes, or none when nobody handles the channel or the
// handler does not implement what was asked.
using BinaryReply = std::optional<QByteArray>;

// Answers the messages sent on one channel.
using BinaryMessageHandler = std::function<QCoro::Task<BinaryReply>(QByteArray message)>;

// Carries byte messages between the application and the host, by channel name.
class BinaryMessenger
{
public:
    virtual ~BinaryMessenger() = default;

    // Sends one message and completes with the reply.
    virtual QCoro::Task<BinaryReply> send(QString channel, QByteArray message) = 0;

    // Installs the handler of a channel, replacing any earlier one; an empty handler removes it.
    virtual void setMessageHandler(const QString &channel, BinaryMessageHandler handler) = 0;

    // The process-wide messenger shared by the host and the application; the in-process
    // messenger unless a test installed another.
    static BinaryMessenger &instance();
    static void setInstance(BinaryMessenger *messenger); // nullptr restores the in-process one
};

} // namespace kelvo
