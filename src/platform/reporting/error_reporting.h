#pragma once

#include "platform/async/detached_task.h"
#include "platform/reporting/error_reporting_client.h"
#include "platform/reporting/reporting_options.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace kelvo::reporting {

// The application's error reporting, process-wide. Until it starts (and with an empty DSN)
// every call here does nothing.

using AppRunner = std::function<QCoro::Task<>()>;

// Starts error reporting with `options` (its client replaces any earlier one), then runs the app
// runner and waits for it. A failure of the app runner is not caught here: it leaves this call.
QCoro::Task<> startErrorReporting(ReportingOptions options, AppRunner appRunner);

// The running client, or null. Tests install their own (nullptr: none).
ErrorReportingClient *errorReportingClient();
void setErrorReportingClient(std::unique_ptr<ErrorReportingClient> client);

// Reports an error (see ErrorReportingClient::captureException); its event id or empty. From
// another thread the report is made on the client's thread, and the id is empty.
// The UI-framework hook reports with {"qt.event", handled false} before it restarts.
QString captureException(const AsyncError &error, const ExceptionMechanism &mechanism = {});

// An asynchronous error hook that first runs `hook`, then reports the error as handled
// (mechanism "async"). Install it with setAsyncErrorHook.
AsyncErrorHook withErrorReports(AsyncErrorHook hook);

// The router calls this on every change of location: both paths lose their query.
void addNavigationBreadcrumb(const QString &from, const QString &to);
// A click or other action on an element, named by its class and object name, never its text.
void addUserInteractionBreadcrumb(const QObject *element, const QString &action = QStringLiteral("click"));
// "QPushButton#startButton", or the class alone without an object name.
QString elementName(const QObject *element);

// The signed-in physician (uid and e-mail), named in reports; clearUser after sign-out.
void setUser(const QString &uid, const QString &email);
void clearUser();

// Waits, at most `timeout`, until the reports queued so far are sent; true when none is left.
QCoro::Task<bool> flushReports(std::chrono::milliseconds timeout);

} // namespace kelvo::reporting
