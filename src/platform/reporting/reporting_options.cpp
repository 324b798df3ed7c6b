/*
 * Builds the reporting options used at application start, and supplies the before-send step that
 * prints each captured error to the console and then lets it through.
 */
#include "platform/reporting/reporting_options.h"

#include "platform/log/console_log.h"

namespace kelvo::reporting {

ReportingOptions startupReportingOptions(const QString &dsn)
{
    ReportingOptions options;
    options.dsn = dsn;
    options.tracesSampleRate = 0.0;
    options.sendDefaultPii = true;
    options.includeModuleNames = true;
    options.debug = false;
    options.beforeSend = printCapturedError;
    return options;
}

std::optional<ReportEvent> printCapturedError(ReportEvent event)
{
    consoleLog(QStringLiteral("--- SENTRY CAPTURED ERROR ---"));
    consoleLog(QStringLiteral("Error: ") + event.errorText());
    consoleLog(QStringLiteral("-----------------------------"));
    // Returning the event, not nothing, keeps it queued for sending.
    return event;
}

} // namespace kelvo::reporting
