#pragma once

#include "platform/reporting/report_event.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace kelvo::reporting {

// A step every report passes before it is queued: it may change the event, or drop it by
// returning nothing.
using BeforeSend = std::function<std::optional<ReportEvent>(ReportEvent event)>;

struct ReportingOptions
{
    // Where reports go; empty (or not a DSN): nothing is sent.
    QString dsn;
    // The share of transactions traced. Set: tracing is configured (reports carry the process's
    // trace context); no transaction is ever sent at 0.0.
    std::optional<double> tracesSampleRate;
    // Reports name the signed-in physician (uid and e-mail, see setUser) and let the endpoint
    // take the sender's address.
    bool sendDefaultPii = false;
    // Stack frames name the loaded object they lie in.
    bool includeModuleNames = false;
    // The client prints what it does (each report queued and sent).
    bool debug = false;
    BeforeSend beforeSend;

    QString release;     // "kelvo@0.1.0"; the application's name and version when empty
    QString environment; // the build settings' environment ("local", "production")

    int maxQueuedReports = 30;  // reports waiting to be sent; more are dropped
    int maxBreadcrumbs = 100;   // the newest are kept
    std::chrono::milliseconds sendTimeout{30000};
};

// The options of the application's start, in this order: the DSN, traces sample rate 0.0,
// default personal data sent, module names in stack frames, client debug output off, and the
// before-send step printCapturedError.
ReportingOptions startupReportingOptions(const QString &dsn);

// Prints "--- SENTRY CAPTURED ERROR ---", "Error: " with the event's error, and
// "-----------------------------", and returns the event unchanged, so it is sent.
std::optional<ReportEvent> printCapturedError(ReportEvent event);

} // namespace kelvo::reporting
