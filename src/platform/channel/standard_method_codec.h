#pragma once

#include "platform/channel/channel_value.h"
#include "platform/channel/method_call.h"

#include <QByteArray>

#include <optional>

namespace kelvo {

// The standard method codec over the standard message codec:
//   call    = method name (text) + argument
//   success = byte 0 + result
//   error   = byte 1 + code (text) + message (text or null) + details [+ stack trace (text or null)]
// The not-implemented answer is no reply at all; it never reaches the codec.
class StandardMethodCodec
{
public:
    static QByteArray encodeMethodCall(const MethodCall &call);
    static MethodCall decodeMethodCall(const QByteArray &bytes); // ChannelFormatException when malformed

    static QByteArray encodeSuccessEnvelope(const ChannelValue &result);
    static QByteArray encodeErrorEnvelope(const QString &code, const std::optional<QString> &message = std::nullopt,
                                          const ChannelValue &details = {});

    // The result of a success envelope; an error envelope throws PlatformException, anything
    // else ChannelFormatException.
    static ChannelValue decodeEnvelope(const QByteArray &envelope);
};

} // namespace kelvo
