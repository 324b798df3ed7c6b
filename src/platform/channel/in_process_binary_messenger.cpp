#include "platform/channel/in_process_binary_messenger.h"

namespace kelvo {

QCoro::Task<BinaryReply> InProcessBinaryMessenger::send(QString channel, QByteArray message)
{
    // A copy, so the handler (and what it captured) lives until it has answered even when the
    // channel's handler is replaced or removed meanwhile.
    const BinaryMessageHandler handler = m_handlers.value(channel);
    if (!handler)
        co_return std::nullopt;
    co_return co_await handler(std::move(message));
}

void InProcessBinaryMessenger::setMessageHandler(const QString &channel, BinaryMessageHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

} // namespace kelvo
