#pragma once

// A stand-in for the host's side of the permissions channel, over a messenger the test owns.

#include "core/services/permissions_service.h"
#include "platform/channel/channel_exceptions.h"
#include "platform/channel/method_channel.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace kelvo::test {

// Answers the permissions channel the way the host does, from a table the test changes, and
// records every call.
class FakePermissionsHost
{
public:
    explicit FakePermissionsHost(BinaryMessenger &messenger)
    {
        MethodChannel(QString::fromLatin1(PermissionsService::channelName), messenger)
            .setMethodCallHandler([this](MethodCall call) { return answer(std::move(call)); });
    }

    // Every check answers `granted`.
    void grantAll(bool granted)
    {
        for (const char *check : {"checkAccessibility", "checkMicrophone", "checkScreenRecording"})
            answers[QString::fromLatin1(check)] = granted;
    }

    QHash<QString, ChannelValue> answers{
        {QStringLiteral("checkAccessibility"), true},
        {QStringLiteral("checkMicrophone"), false},
        {QStringLiteral("checkScreenRecording"), true},
        {QStringLiteral("requestAccessibility"), true},
        {QStringLiteral("requestMicrophone"), false},
        {QStringLiteral("requestScreenRecording"), true},
        {QStringLiteral("openSettings"), ChannelValue()},
    };
    QSet<QString> refusing; // methods that answer with an error
    QStringList calls;      // "method" or "method(argument)"

private:
    QCoro::Task<ChannelValue> answer(MethodCall call)
    {
        calls << (call.arguments.isNull() ? call.method : call.method + '(' + call.arguments.toText() + ')');
        if (refusing.contains(call.method))
            throw PlatformException(QStringLiteral("UNAVAILABLE"), QStringLiteral("the host cannot tell"));
        if (!answers.contains(call.method))
            throw MissingPluginException(call.method);
        co_return answers.value(call.method);
    }
};

} // namespace kelvo::test
