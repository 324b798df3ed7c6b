#pragma once

#include "platform/channel/binary_messenger.h"

#include <QHash>

namespace kelvo {

// The host and the application library share one process (and its UI thread), so a message
// is handed straight to the channel's handler. With no handler the reply is none.
class InProcessBinaryMessenger final : public BinaryMessenger
{
public:
    QCoro::Task<BinaryReply> send(QString channel, QByteArray message) override;
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override;

private:
    QHash<QString, BinaryMessageHandler> m_handlers;
};

} // namespace kelvo
