#pragma once

#include "platform/channel/binary_messenger.h"
#include "platform/channel/channel_value.h"
#include "platform/channel/method_call.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace kelvo {

// A named channel of method calls in the standard method codec, over a binary messenger.
//
// Client side: invokeMethod sends one call and completes with the result; an error answer
// throws PlatformException, no answer (nobody handles the channel, or the method is not
// implemented) MissingPluginException, malformed bytes ChannelFormatException.
//
// Handler side: setMethodCallHandler installs a coroutine that answers each call. Its result
// goes back as a success envelope; a PlatformException it throws becomes an error envelope;
// a MissingPluginException becomes the not-implemented answer; any other exception an error
// envelope with code "error" and the exception's text.
class MethodChannel
{
public:
    using MethodCallHandler = std::function<QCoro::Task<ChannelValue>(MethodCall call)>;

    explicit MethodChannel(QString name, BinaryMessenger &messenger = BinaryMessenger::instance());

    const QString &name() const { return m_name; }
    BinaryMessenger &messenger() const { return *m_messenger; }

    // The channel object need not outlive the returned task.
    QCoro::Task<ChannelValue> invokeMethod(QString method, ChannelValue arguments = {}) const;

    // Replaces the channel's handler on the messenger; an empty handler removes it. The handler
    // stays registered with the messenger after this object is gone.
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QString m_name;
    BinaryMessenger *m_messenger;
};

} // namespace kelvo
