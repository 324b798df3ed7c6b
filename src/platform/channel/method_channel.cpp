/*
 * Runs both ends of a method channel over a binary messenger. invoke encodes a call, sends it and
 * decodes the reply envelope; answer decodes an incoming call, awaits the user handler and turns
 * its result or exception into reply bytes. setMethodCallHandler wraps a handler in answer before
 * registering it, so the messenger only sees bytes.
 */
#include "platform/channel/method_channel.h"

#include "platform/channel/channel_exceptions.h"
#include "platform/channel/standard_method_codec.h"

namespace kelvo {

namespace {

QCoro::Task<ChannelValue> invoke(BinaryMessenger *messenger, QString channel, MethodCall call)
{
    const BinaryReply reply = co_await messenger->send(channel, StandardMethodCodec::encodeMethodCall(call));
    // An absent reply means the other side has no handler for the channel or declined the method.
    if (!reply)
        throw MissingPluginException(
            QStringLiteral("No implementation found for method %1 on channel %2").arg(call.method, channel));
    co_return StandardMethodCodec::decodeEnvelope(*reply);
}

QCoro::Task<BinaryReply> answer(MethodChannel::MethodCallHandler handler, QByteArray message)
{
    MethodCall call;
    // A call whose bytes cannot be decoded is answered with an error envelope rather than throwing
    // through the messenger.
    try {
        call = StandardMethodCodec::decodeMethodCall(message);
    } catch (const ChannelFormatException &error) {
        co_return StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("error"), error.text());
    }
    try {
        const ChannelValue result = co_await handler(std::move(call));
        co_return StandardMethodCodec::encodeSuccessEnvelope(result);
    } catch (const PlatformException &error) {
        co_return StandardMethodCodec::encodeErrorEnvelope(error.code(), error.message(), error.details());
    } catch (const MissingPluginException &) {
        co_return std::nullopt;
    } catch (const std::exception &error) {
        co_return StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("error"), QString::fromUtf8(error.what()));
    }
}

} // namespace

MethodChannel::MethodChannel(QString name, BinaryMessenger &messenger)
    : m_name(std::move(name))
    , m_messenger(&messenger)
{
}

QCoro::Task<ChannelValue> MethodChannel::invokeMethod(QString method, ChannelValue arguments) const
{
    // A free coroutine with its own copies, so `this` is not needed after the first suspension.
    return invoke(m_messenger, m_name, MethodCall{std::move(method), std::move(arguments)});
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(m_name, [handler = std::move(handler)](QByteArray message) {
        return answer(handler, std::move(message));
    });
}

} // namespace kelvo
