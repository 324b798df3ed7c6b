/*
 * Lets callers check, request and open settings for the accessibility, microphone and
 * screen-recording permissions over one method channel. Each permission is a constant Permission
 * record holding its channel method names, log lines and settings pane. Every public method hands
 * a copy of m_channel and the matching record to check, request or openSettings. Those tasks take
 * their arguments by value, so the coroutine frame owns everything it uses. A denied request also
 * starts a detached task that opens the settings pane and swallows that task's failure.
 */
#include "core/services/permissions_service.h"

#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

namespace kelvo {

namespace {

// One permission as the channel names it.
struct Permission
{
    QString checkMethod;   // "checkMicrophone"
    QString requestMethod; // "requestMicrophone"
    QString checkLine;     // printed before the check
    QString requestLine;   // printed before the request
    QString resultLine;    // printed with the request's answer appended
    QString settingsPane;  // the argument of "openSettings"
};

const Permission accessibility{
    QStringLiteral("checkAccessibility"),     QStringLiteral("requestAccessibility"),
    QStringLiteral("checking accessibility"), QStringLiteral("requesting accessibility"),
    QStringLiteral("accessibility request result: "), QStringLiteral("accessibility"),
};
const Permission microphone{
    QStringLiteral("checkMicrophone"),     QStringLiteral("requestMicrophone"),
    QStringLiteral("checking microphone"), QStringLiteral("requesting microphone"),
    QStringLiteral("mic request result: "), QStringLiteral("microphone"),
};
const Permission screenRecording{
    QStringLiteral("checkScreenRecording"),     QStringLiteral("requestScreenRecording"),
    QStringLiteral("checking screen recording"), QStringLiteral("requesting screen recording"),
    QStringLiteral("screen recording request result: "), QStringLiteral("screen"),
};

// A non-bool answer throws PermissionAnswerError naming the method and the answer's type. For
// example, a text answer to checkMicrophone fails instead of being read as false.
bool expectFlag(const ChannelValue &answer, const QString &method)
{
    if (!answer.isBool())
        throw PermissionAnswerError(
            QStringLiteral("the answer to %1 is a %2, not a flag").arg(method, answer.typeName()).toStdString());
    return answer.toBool();
}

// The answer as the result line shows it: a text as it is, anything else in its debug form.
QString answerText(const ChannelValue &answer)
{
    return answer.isText() ? answer.toText() : toDebugString(answer);
}

// This is awaited directly by the open*Settings methods, so any channel failure reaches their
// callers.
QCoro::Task<> openSettings(MethodChannel channel, QString pane)
{
    co_await channel.invokeMethod(QStringLiteral("openSettings"), pane);
}

// Opening the pane is not waited for, and its failure is not the requester's: it is dropped
// here rather than reaching the asynchronous error hook (which would restart the application).
QCoro::Task<> openSettingsQuietly(MethodChannel channel, QString pane)
{
    // Only std::exception is caught; anything else thrown still leaves the detached task.
    try {
        co_await openSettings(std::move(channel), std::move(pane));
    } catch (const std::exception &) {
    }
}

// Unlike request, a check logs no result line and never opens a settings pane when the answer is
// false.
QCoro::Task<bool> check(MethodChannel channel, Permission permission)
{
    consoleLog(permission.checkLine);
    const ChannelValue answer = co_await channel.invokeMethod(permission.checkMethod);
    co_return expectFlag(answer, permission.checkMethod);
}

QCoro::Task<bool> request(MethodChannel channel, Permission permission)
{
    consoleLog(permission.requestLine);
    const ChannelValue answer = co_await channel.invokeMethod(permission.requestMethod);
    // The answer is logged before it is validated, so a non-flag answer is still printed before
    // expectFlag throws.
    consoleLog(permission.resultLine + answerText(answer));
    const bool granted = expectFlag(answer, permission.requestMethod);
    // The request does not wait for the pane to open, and the detached task gets its own copy of
    // the channel.
    if (!granted)
        runDetached(openSettingsQuietly(channel, permission.settingsPane));
    co_return granted;
}

} // namespace

// With the default argument, the channel runs over the shared BinaryMessenger instance.
PermissionsService::PermissionsService(BinaryMessenger &messenger)
    : m_channel(QString::fromLatin1(channelName), messenger)
{
}

QCoro::Task<bool> PermissionsService::checkAccessibility() const
{
    return check(m_channel, accessibility);
}

QCoro::Task<bool> PermissionsService::checkMicrophone() const
{
    return check(m_channel, microphone);
}

QCoro::Task<bool> PermissionsService::checkScreenRecording() const
{
    return check(m_channel, screenRecording);
}

QCoro::Task<bool> PermissionsService::requestAccessibility() const
{
    return request(m_channel, accessibility);
}

QCoro::Task<bool> PermissionsService::requestMicrophone() const
{
    return request(m_channel, microphone);
}

QCoro::Task<bool> PermissionsService::requestScreenRecording() const
{
    return request(m_channel, screenRecording);
}

QCoro::Task<> PermissionsService::openAccessibilitySettings() const
{
    return openSettings(m_channel, accessibility.settingsPane);
}

QCoro::Task<> PermissionsService::openMicrophoneSettings() const
{
    return openSettings(m_channel, microphone.settingsPane);
}

QCoro::Task<> PermissionsService::openScreenRecordingSettings() const
{
    return openSettings(m_channel, screenRecording.settingsPane);
}

// These panes have no matching permission record, so they can only be opened, not checked or
// requested.
QCoro::Task<> PermissionsService::openTouchBarSettings() const
{
    return openSettings(m_channel, QStringLiteral("touchBar"));
}

QCoro::Task<> PermissionsService::openFunctionKeysSettings() const
{
    return openSettings(m_channel, QStringLiteral("functionKeys"));
}

QCoro::Task<> PermissionsService::openMissionControl() const
{
    return openSettings(m_channel, QStringLiteral("missionControl"));
}

} // namespace kelvo
