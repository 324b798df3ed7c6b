/*
 * Answers the permissions channel's method calls from a fixed table built once at install time.
 * methodTable turns each probe into an answer that ignores its arguments and returns a boolean,
 * pairing every check and request name with the same probe, and wraps the settings launcher for
 * openSettings. The handler keeps its own shared pointer to the table and scans it in order for an
 * exact name match. desktopSettingsLauncher supplies the PATH lookup and detached start that
 * openSettings uses.
 */
#include "host/permissions_channel.h"

#include "platform/channel/channel_exceptions.h"
#include "platform/channel/method_channel.h"

#include <QList>
#include <QProcess>
#include <QStandardPaths>

namespace kelvo {

namespace {

constexpr char channelName[] = "com.kelvo.kelvo/permissions";

struct Method
{
    QString name;
    std::function<ChannelValue(const ChannelValue &arguments)> answer;
};

QList<Method> methodTable(const PermissionProbes &probes, const SettingsLauncher &launcher)
{
    const auto flag = [](std::function<bool()> probe) {
        // An unset probe answers false instead of being called, because the probe runs only when
        // it holds a target; the call's arguments are never read.
        return [probe = std::move(probe)](const ChannelValue &) { return ChannelValue(bool(probe && probe())); };
    };
    return {
        {QStringLiteral("checkAccessibility"), flag(probes.accessibility)},
        {QStringLiteral("requestAccessibility"), flag(probes.accessibility)},
        {QStringLiteral("checkMicrophone"), flag(probes.microphone)},
        {QStringLiteral("requestMicrophone"), flag(probes.microphone)},
        {QStringLiteral("checkScreenRecording"), flag(probes.screenRecording)},
        {QStringLiteral("requestScreenRecording"), flag(probes.screenRecording)},
        {QStringLiteral("openSettings"),
         [launcher](const ChannelValue &arguments) {
             // A non-text argument or a launcher missing either function opens nothing, and the
             // answer is empty whether or not a program started.
             if (arguments.isText() && launcher.find && launcher.start)
                 openSettingsPane(arguments.toText(), launcher.find, launcher.start);
             return ChannelValue();
         }},
    };
}

} // namespace

void installPermissionsChannel(BinaryMessenger &messenger, PermissionProbes probes, SettingsLauncher launcher)
{
    const MethodChannel channel(QString::fromLatin1(channelName), messenger);
    auto table = std::make_shared<const QList<Method>>(methodTable(probes, launcher));
    channel.setMethodCallHandler([table](MethodCall call) -> QCoro::Task<ChannelValue> {
        for (const Method &method : *table) {
            if (method.name == call.method)
                co_return method.answer(call.arguments);
        }
        // Reached only when no name matches exactly; the exception is thrown from the coroutine,
        // so the task ends with it instead of a value.
        throw MissingPluginException(QStringLiteral("No implementation found for method ") + call.method + QStringLiteral(" on channel ")
                                     + QString::fromLatin1(channelName));
    });
}

SettingsLauncher desktopSettingsLauncher()
{
    return SettingsLauncher{
        [](const QString &name) { return QStandardPaths::findExecutable(name); },
        [](const QString &program, const QStringList &arguments) { return QProcess::startDetached(program, arguments); },
    };
}

} // namespace kelvo
