#pragma once

#include "platform/async/async_error.h"
#include "platform/reporting/breadcrumb.h"
#include "platform/reporting/dsn.h"
#include "platform/reporting/rate_limits.h"
#include "platform/reporting/report_event.h"
#include "platform/reporting/report_transport.h"
#include "platform/reporting/reporting_options.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <optional>

namespace kelvo::reporting {

// The error-reporting client: turns errors into reports (exception, stack trace, the
// physician's recent steps, the physician), passes each through the before-send step and sends
// it to the DSN's project endpoint in the background. The UI never waits for a send: reports
// queue (bounded; more are dropped with a console line) and go one at a time. A failed send is
// printed and dropped, never retried. The pauses the endpoint asks for (RateLimits) are kept:
// a report that falls into one is dropped with a console line, whether it is made then or was
// queued before. Without a valid DSN the client does nothing.
//
// Use on the UI thread.
class ErrorReportingClient final : public QObject
{
    Q_OBJECT
public:
    // `transport`: how envelopes travel (HTTP with options.sendTimeout when null).
    explicit ErrorReportingClient(ReportingOptions options, std::unique_ptr<ReportTransport> transport = nullptr,
                                  QObject *parent = nullptr);
    ~ErrorReportingClient() override;

    const ReportingOptions &options() const { return m_options; }
    // Whether reports are sent (the DSN is valid).
    bool isEnabled() const { return m_dsn.has_value(); }

    // Reports an error: its class, its text (filtered, see scrubReportText), the stack of its
    // throw when recorded, else of this call. Returns the event id, or an empty text when no
    // report was queued (disabled, dropped by the before-send step, queue full, paused).
    QString captureException(const AsyncError &error, const ExceptionMechanism &mechanism = {});

    // Keeps the step for the next reports (the newest options.maxBreadcrumbs).
    void addBreadcrumb(const Breadcrumb &crumb);
    // The physician named in reports (with default personal data on); nothing: nobody.
    void setUser(const std::optional<ReportedUser> &user);

    // Reports queued or on their way.
    int pendingCount() const { return int(m_queue.size()) + (m_inFlight ? 1 : 0); }
    // Waits until every report queued so far was sent (or failed), at most `timeout` on
    // kelvo::Clock; whether none is left.
    QCoro::Task<bool> flush(std::chrono::milliseconds timeout);

Q_SIGNALS:
    void drained();

private:
    ReportEvent buildEvent(const AsyncError &error, const ExceptionMechanism &mechanism,
                           const QList<quintptr> &captureSite) const;
    bool enqueue(const QString &eventId, QByteArray envelope);
    // Whether the endpoint asked for a pause that holds reports now; prints the line when so.
    bool pausedByEndpoint() const;
    QCoro::Task<> sendQueued();
    void sendBeforeQuit();

    ReportingOptions m_options;
    std::optional<Dsn> m_dsn;
    std::unique_ptr<ReportTransport> m_transport;
    QByteArray m_authHeader;

    struct Queued
    {
        QString eventId;
        QByteArray envelope;
    };
    std::deque<Queued> m_queue;
    bool m_inFlight = false;
    bool m_sending = false;
    RateLimits m_rateLimits;

    QList<Breadcrumb> m_breadcrumbs;
    std::optional<ReportedUser> m_user;
    QString m_traceId;
    QString m_spanId;
};

} // namespace kelvo::reporting
