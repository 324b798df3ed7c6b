/*
 * Builds the report protocol's JSON payload from a ReportEvent. toJson always writes the id, time,
 * platform, level and client name, then adds each optional part only when it has content: release,
 * environment, the exception, breadcrumbs, user, and the os, app and trace contexts. exceptionJson
 * and frameJson nest the exception and its frames under "exception.values" and
 * "stacktrace.frames". errorText gives the short text of the event's error.
 */
#include "platform/reporting/report_event.h"

#include "platform/reporting/report_time.h"

#include <QJsonArray>

namespace kelvo::reporting {

namespace {

QString hexAddress(quintptr address)
{
    // Base 16 writes lower-case digits without padding, so 4198400 gives "0x401000"; the cast to
    // quint64 gives one overload on every pointer width.
    return QStringLiteral("0x") + QString::number(quint64(address), 16);
}

QJsonObject frameJson(const StackFrame &frame)
{
    // Only the address and in_app are always written; a frame symbolized without module names
    // carries neither package nor module.
    QJsonObject json{{QStringLiteral("instruction_addr"), hexAddress(frame.instructionAddress)},
                     {QStringLiteral("in_app"), frame.inApp}};
    if (!frame.function.isEmpty())
        json.insert(QStringLiteral("function"), frame.function);
    if (!frame.package.isEmpty())
        json.insert(QStringLiteral("package"), frame.package);
    if (!frame.module.isEmpty())
        json.insert(QStringLiteral("module"), frame.module);
    return json;
}

QJsonObject exceptionJson(const ReportedException &exception)
{
    QJsonObject json{{QStringLiteral("type"), exception.type},
                     {QStringLiteral("value"), exception.value},
                     {QStringLiteral("mechanism"), QJsonObject{{QStringLiteral("type"), exception.mechanism.type},
                                                               {QStringLiteral("handled"), exception.mechanism.handled}}}};
    // An exception without frames gets no "stacktrace" key at all, rather than an empty frame
    // list.
    if (!exception.frames.isEmpty()) {
        QJsonArray frames;
        // Frames keep their stored order, outermost first, which is the order the payload expects.
        for (const StackFrame &frame : exception.frames)
            frames.append(frameJson(frame));
        json.insert(QStringLiteral("stacktrace"), QJsonObject{{QStringLiteral("frames"), frames}});
    }
    return json;
}

} // namespace

QString ReportEvent::errorText() const
{
    if (!exception)
        return {};
    // An exception of type X with an empty text reports "X".
    return exception->value.isEmpty() ? exception->type : exception->value;
}

QJsonObject ReportEvent::toJson() const
{
    // The timestamp goes through reportTimestamp, so it is always in UTC with milliseconds,
    // whatever zone the event's time was in.
    QJsonObject json{{QStringLiteral("event_id"), eventId},
                     {QStringLiteral("timestamp"), reportTimestamp(timestamp)},
                     {QStringLiteral("platform"), QStringLiteral("native")},
                     {QStringLiteral("level"), level},
                     {QStringLiteral("sdk"), QJsonObject{{QStringLiteral("name"), QLatin1String(kReportingSdkName)},
                                                        {QStringLiteral("version"), QLatin1String(kReportingSdkVersion)}}}};
    if (!release.isEmpty())
        json.insert(QStringLiteral("release"), release);
    if (!environment.isEmpty())
        json.insert(QStringLiteral("environment"), environment);
    if (exception)
        json.insert(QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), QJsonArray{exceptionJson(*exception)}}});
    if (!breadcrumbs.isEmpty()) {
        QJsonArray values;
        for (const Breadcrumb &crumb : breadcrumbs)
            values.append(crumb.toJson());
        json.insert(QStringLiteral("breadcrumbs"), QJsonObject{{QStringLiteral("values"), values}});
    }
    if (user) {
        QJsonObject userJson{{QStringLiteral("id"), user->id}};
        if (!user->email.isEmpty())
            userJson.insert(QStringLiteral("email"), user->email);
        // "{{auto}}" is left for the endpoint to replace with the sender's connection address.
        if (userIpFromConnection)
            userJson.insert(QStringLiteral("ip_address"), QStringLiteral("{{auto}}"));
        json.insert(QStringLiteral("user"), userJson);
    }
    QJsonObject contexts;
    // The os context needs a name; its version is written even when empty.
    if (!osName.isEmpty())
        contexts.insert(QStringLiteral("os"), QJsonObject{{QStringLiteral("type"), QStringLiteral("os")},
                                                          {QStringLiteral("name"), osName},
                                                          {QStringLiteral("version"), osVersion}});
    // Either the app name or the version is enough, and the other one is then written as an empty
    // string.
    if (!appName.isEmpty() || !appVersion.isEmpty())
        contexts.insert(QStringLiteral("app"), QJsonObject{{QStringLiteral("type"), QStringLiteral("app")},
                                                           {QStringLiteral("app_name"), appName},
                                                           {QStringLiteral("app_version"), appVersion}});
    // The trace context needs a trace id; the span id is written even when empty.
    if (!traceId.isEmpty())
        contexts.insert(QStringLiteral("trace"), QJsonObject{{QStringLiteral("type"), QStringLiteral("trace")},
                                                             {QStringLiteral("trace_id"), traceId},
                                                             {QStringLiteral("span_id"), spanId}});
    // An event with no context at all gets no "contexts" key.
    if (!contexts.isEmpty())
        json.insert(QStringLiteral("contexts"), contexts);
    return json;
}

} // namespace kelvo::reporting
