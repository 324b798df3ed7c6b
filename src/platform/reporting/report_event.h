#pragma once

#include "platform/reporting/breadcrumb.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo::reporting {

// One frame of a stack trace, as error reports carry it.
struct StackFrame
{
    quintptr instructionAddress = 0;
    QString function; // demangled; empty when the symbol is not exported
    QString package;  // the loaded object's file name ("libkelvo_app.so"); empty without module names
    QString module;   // the object's module name ("kelvo_app"); empty without module names
    bool inApp = false;

    bool operator==(const StackFrame &) const = default;
};

// How an error reached the client: `type` names the hook ("async", "qt.event", "generic"),
// `handled` whether the application went on normally after it.
struct ExceptionMechanism
{
    QString type = QStringLiteral("generic");
    bool handled = true;

    bool operator==(const ExceptionMechanism &) const = default;
};

struct ReportedException
{
    QString type;  // the exception's class ("kelvo::firestore::FirestoreException")
    QString value; // its text
    ExceptionMechanism mechanism;
    QList<StackFrame> frames; // outermost call first, the throwing (or capturing) frame last

    bool operator==(const ReportedException &) const = default;
};

// The physician whose application reported the error (sent as the "default personal data").
struct ReportedUser
{
    QString id;
    QString email;

    bool operator==(const ReportedUser &) const = default;
};

// One error report.
struct ReportEvent
{
    QString eventId; // 32 lower-case hexadecimal digits
    QDateTime timestamp;
    QString level = QStringLiteral("error");
    QString release;
    QString environment;
    std::optional<ReportedException> exception;
    QList<Breadcrumb> breadcrumbs;
    std::optional<ReportedUser> user;
    bool userIpFromConnection = false; // the report endpoint fills in the sender's address
    QString osName;
    QString osVersion;
    QString appName;
    QString appVersion;
    QString traceId; // the trace context of the process
    QString spanId;

    // "The event's error": the exception's text (its class when the text is empty).
    QString errorText() const;
    // The event payload of the report protocol.
    QJsonObject toJson() const;

    bool operator==(const ReportEvent &) const = default;
};

// The client's name and version in every report ("sdk", and the auth header's client).
inline constexpr char kReportingSdkName[] = "kelvo.reporting";
inline constexpr char kReportingSdkVersion[] = "1.0.0";

} // namespace kelvo::reporting
