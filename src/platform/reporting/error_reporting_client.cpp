#include "platform/reporting/error_reporting_client.h"

#include "platform/async/clock.h"
#include "platform/async/detached_task.h"
#include "platform/async/one_shot_event.h"
#include "platform/log/console_log.h"
#include "platform/reporting/envelope.h"
#include "platform/reporting/report_scrubber.h"
#include "platform/reporting/stack_trace.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>

namespace kelvo::reporting {

namespace {

// How long a quitting application waits for its last reports.
constexpr int kQuitSendMs = 2000;

QString randomHex(int digits)
{
    QString hex;
    while (hex.size() < digits)
        hex += QUuid::createUuid().toString(QUuid::Id128);
    return hex.left(digits);
}

QString clientName()
{
    return QLatin1String(kReportingSdkName) + QLatin1Char('/') + QLatin1String(kReportingSdkVersion);
}

// The frames of the reporting client itself are left out of a capture-site stack.
void dropClientFrames(QList<StackFrame> &frames)
{
    while (!frames.isEmpty() && frames.constLast().function.startsWith(QStringLiteral("kelvo::reporting::")))
        frames.removeLast();
}

} // namespace

ErrorReportingClient::ErrorReportingClient(ReportingOptions options, std::unique_ptr<ReportTransport> transport, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_dsn(Dsn::parse(m_options.dsn))
    , m_transport(std::move(transport))
{
    if (!m_transport)
        m_transport = std::make_unique<HttpReportTransport>(m_options.sendTimeout);
    if (m_dsn)
        m_authHeader = m_dsn->authHeader(clientName());
    else if (!m_options.dsn.trimmed().isEmpty())
        consoleLog(QStringLiteral("Error reporting is off: the DSN is not valid"));
    if (m_options.release.isEmpty() && !QCoreApplication::applicationVersion().isEmpty())
        m_options.release = QCoreApplication::applicationName().toLower() + QLatin1Char('@') + QCoreApplication::applicationVersion();
    if (m_options.tracesSampleRate) {
        m_traceId = randomHex(32);
        m_spanId = randomHex(16);
    }
    if (auto *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ErrorReportingClient::sendBeforeQuit);
    if (m_options.debug)
        consoleLog(isEnabled() ? QStringLiteral("Error reporting: sending to ") + m_dsn->envelopeUrl().toString()
                               : QStringLiteral("Error reporting: disabled"));
}

ErrorReportingClient::~ErrorReportingClient() = default;

ReportEvent ErrorReportingClient::buildEvent(const AsyncError &error, const ExceptionMechanism &mechanism,
                                             const QList<quintptr> &captureSite) const
{
    ReportEvent event;
    event.eventId = QUuid::createUuid().toString(QUuid::Id128);
    event.timestamp = Clock::instance().now().toUTC();
    event.release = m_options.release;
    event.environment = m_options.environment;

    ReportedException exception;
    exception.type = error.exception ? exceptionTypeName(error.exception) : QStringLiteral("Error");
    exception.value = scrubReportText(error.message);
    exception.mechanism = mechanism;
    const std::optional<StackAddresses> thrown = throwSiteStack(error.exception);
    exception.frames = symbolizeStack(thrown ? *thrown : captureSite, m_options.includeModuleNames);
    if (!thrown)
        dropClientFrames(exception.frames);
    event.exception = exception;

    event.breadcrumbs = m_breadcrumbs;
    if (m_options.sendDefaultPii && m_user) {
        event.user = m_user;
        event.userIpFromConnection = true;
    }
    const QString kernel = QSysInfo::kernelType();
    event.osName = kernel.left(1).toUpper() + kernel.mid(1);
    event.osVersion = QSysInfo::kernelVersion();
    event.appName = QCoreApplication::applicationName();
    event.appVersion = QCoreApplication::applicationVersion();
    event.traceId = m_traceId;
    event.spanId = m_spanId;
    return event;
}

QString ErrorReportingClient::captureException(const AsyncError &error, const ExceptionMechanism &mechanism)
{
    if (!isEnabled())
        return {};
    const QList<quintptr> captureSite = captureStack();
    // Reporting must never raise an error of its own into the error hooks.
    try {
        ReportEvent event = buildEvent(error, mechanism, captureSite);
        if (m_options.beforeSend) {
            std::optional<ReportEvent> kept = m_options.beforeSend(std::move(event));
            if (!kept)
                return {};
            event = std::move(*kept);
        }
        const QString eventId = event.eventId;
        const bool queued = enqueue(eventId, buildEventEnvelope(event.toJson(), m_dsn->publicText(), Clock::instance().now()));
        return queued ? eventId : QString();
    } catch (...) {
        consoleLog(QStringLiteral("Error report not sent: ") + scrubReportText(describeException(std::current_exception())));
        return {};
    }
}

void ErrorReportingClient::addBreadcrumb(const Breadcrumb &crumb)
{
    Breadcrumb kept = crumb;
    kept.message = scrubReportText(crumb.message);
    kept.from = scrubRoutePath(crumb.from);
    kept.to = scrubRoutePath(crumb.to);
    if (!kept.timestamp.isValid())
        kept.timestamp = Clock::instance().now();
    m_breadcrumbs.append(kept);
    while (m_breadcrumbs.size() > qMax(0, m_options.maxBreadcrumbs))
        m_breadcrumbs.removeFirst();
}

void ErrorReportingClient::setUser(const std::optional<ReportedUser> &user)
{
    m_user = user;
}

bool ErrorReportingClient::pausedByEndpoint() const
{
    if (!m_rateLimits.isLimited(RateLimits::errorCategories(), Clock::instance().now()))
        return false;
    consoleLog(QStringLiteral("Error report not sent: the report endpoint asked for a pause"));
    return true;
}

bool ErrorReportingClient::enqueue(const QString &eventId, QByteArray envelope)
{
    if (pausedByEndpoint())
        return false;
    if (int(m_queue.size()) >= m_options.maxQueuedReports) {
        consoleLog(QStringLiteral("Error report not sent: the send queue is full"));
        return false;
    }
    m_queue.push_back(Queued{eventId, std::move(envelope)});
    if (m_options.debug)
        consoleLog(QStringLiteral("Error reporting: queued ") + eventId);
    if (!m_sending)
        runDetached(sendQueued());
    return true;
}

QCoro::Task<> ErrorReportingClient::sendQueued()
{
    QPointer<ErrorReportingClient> self(this);
    m_sending = true;
    while (!m_queue.empty()) {
        Queued next = std::move(m_queue.front());
        m_queue.pop_front();
        // A pause that began while it waited holds it too.
        if (pausedByEndpoint())
            continue;
        m_inFlight = true;
        ReportDelivery delivery;
        try {
            QCoro::Task<ReportDelivery> sending = m_transport->send(m_dsn->envelopeUrl(), m_authHeader, next.envelope);
            delivery = co_await std::move(sending);
        } catch (...) {
            delivery.failure = describeException(std::current_exception());
        }
        if (!self)
            co_return;
        m_inFlight = false;
        m_rateLimits.update(delivery, Clock::instance().now());
        if (delivery.delivered()) {
            if (m_options.debug)
                consoleLog(QStringLiteral("Error reporting: sent ") + next.eventId);
            continue;
        }
        const QString reason = delivery.status != 0 ? QStringLiteral("status %1").arg(delivery.status) : delivery.failure;
        consoleLog(QStringLiteral("Failed to send error report: ") + scrubReportText(reason));
    }
    m_sending = false;
    Q_EMIT drained();
}

QCoro::Task<bool> ErrorReportingClient::flush(std::chrono::milliseconds timeout)
{
    if (pendingCount() == 0)
        co_return true;
    QPointer<ErrorReportingClient> self(this);
    OneShotEvent done;
    connect(this, &ErrorReportingClient::drained, &done, &OneShotEvent::fire);
    Clock::instance().singleShot(timeout, &done, [&done] { done.fire(); });
    co_await done.wait();
    co_return self && pendingCount() == 0;
}

void ErrorReportingClient::sendBeforeQuit()
{
    if (pendingCount() == 0)
        return;
    // The event loop has ended; give the last reports a short, bounded loop of their own.
    QEventLoop loop;
    connect(this, &ErrorReportingClient::drained, &loop, &QEventLoop::quit);
    QTimer::singleShot(kQuitSendMs, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace kelvo::reporting
