/*
 * Turns method calls and their replies into bytes of the standard message codec and back. A call
 * is two consecutive values, the method name and then its arguments. A reply is an envelope whose
 * first byte picks success or error, followed by the result or by the code, message and details.
 * Decoding reads the fields in the order they were written and demands that no bytes are left
 * over. A decoded error envelope is never returned: it is thrown as PlatformException.
 */
#include "platform/channel/standard_method_codec.h"

#include "platform/channel/channel_exceptions.h"
#include "platform/channel/standard_message_codec.h"

namespace kelvo {

namespace {
constexpr quint8 successEnvelope = 0;
constexpr quint8 errorEnvelope = 1;
} // namespace

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call)
{
    StandardMessageWriter writer;
    writer.writeValue(call.method);
    writer.writeValue(call.arguments);
    return writer.bytes();
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray &bytes)
{
    StandardMessageReader reader(bytes);
    const ChannelValue method = reader.readValue();
    if (!method.isText())
        throw ChannelFormatException(
            QStringLiteral("Malformed method call: the method name is a %1, not a String").arg(method.typeName()));
    ChannelValue arguments = reader.readValue();
    reader.expectEnd();
    return {method.toText(), std::move(arguments)};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const ChannelValue &result)
{
    StandardMessageWriter writer;
    writer.writeByte(successEnvelope);
    writer.writeValue(result);
    return writer.bytes();
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString &code, const std::optional<QString> &message,
                                                    const ChannelValue &details)
{
    StandardMessageWriter writer;
    writer.writeByte(errorEnvelope);
    writer.writeValue(code);
    // An absent message is written as a null value, which decodeEnvelope turns back into
    // std::nullopt.
    writer.writeValue(message ? ChannelValue(*message) : ChannelValue());
    writer.writeValue(details);
    return writer.bytes();
}

ChannelValue StandardMethodCodec::decodeEnvelope(const QByteArray &envelope)
{
    StandardMessageReader reader(envelope);
    const quint8 kind = reader.readByte();
    if (kind == successEnvelope) {
        ChannelValue result = reader.readValue();
        reader.expectEnd();
        return result;
    }
    if (kind != errorEnvelope)
        throw ChannelFormatException(QStringLiteral("Invalid envelope: first byte %1 is neither 0 nor 1").arg(kind));

    const ChannelValue code = reader.readValue();
    const ChannelValue message = reader.readValue();
    ChannelValue details = reader.readValue();
    // Bytes after the details are read as exactly one optional stack trace, which is type-checked
    // and then discarded; anything beyond it fails expectEnd.
    if (!reader.atEnd()) {
        // Some senders add a stack trace (text or null) after the details.
        const ChannelValue stackTrace = reader.readValue();
        if (!stackTrace.isNull() && !stackTrace.isText())
            throw ChannelFormatException(QStringLiteral("Invalid envelope: the stack trace is a %1").arg(stackTrace.typeName()));
        reader.expectEnd();
    }
    // The field types are checked only after the whole envelope has been read, so a truncated or
    // overlong envelope reports its length problem first.
    if (!code.isText())
        throw ChannelFormatException(QStringLiteral("Invalid envelope: the error code is a %1").arg(code.typeName()));
    if (!message.isNull() && !message.isText())
        throw ChannelFormatException(QStringLiteral("Invalid envelope: the error message is a %1").arg(message.typeName()));
    throw PlatformException(code.toText(), message.isNull() ? std::nullopt : std::optional(message.toText()),
                            std::move(details));
}

} // namespace kelvo
