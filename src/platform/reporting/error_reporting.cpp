#include "platform/reporting/error_reporting.h"

#include "platform/async/clock.h"

#include <QObject>
#include <QThread>

namespace kelvo::reporting {

namespace {

std::unique_ptr<ErrorReportingClient> &currentClient()
{
    static std::unique_ptr<ErrorReportingClient> client;
    return client;
}

} // namespace

QCoro::Task<> startErrorReporting(ReportingOptions options, AppRunner appRunner)
{
    setErrorReportingClient(std::make_unique<ErrorReportingClient>(std::move(options)));
    if (appRunner) {
        QCoro::Task<> running = appRunner();
        co_await std::move(running);
    }
}

ErrorReportingClient *errorReportingClient()
{
    return currentClient().get();
}

void setErrorReportingClient(std::unique_ptr<ErrorReportingClient> client)
{
    currentClient() = std::move(client);
}

QString captureException(const AsyncError &error, const ExceptionMechanism &mechanism)
{
    ErrorReportingClient *client = errorReportingClient();
    if (!client)
        return {};
    if (QThread::currentThread() != client->thread()) {
        // Reports are made on the UI thread; the stack of the throw travels with the error.
        QMetaObject::invokeMethod(client, [client, error, mechanism] { client->captureException(error, mechanism); },
                                  Qt::QueuedConnection);
        return {};
    }
    return client->captureException(error, mechanism);
}

AsyncErrorHook withErrorReports(AsyncErrorHook hook)
{
    return [hook = std::move(hook)](const AsyncError &error) {
        if (hook)
            hook(error);
        captureException(error, ExceptionMechanism{QStringLiteral("async"), true});
    };
}

void addNavigationBreadcrumb(const QString &from, const QString &to)
{
    if (ErrorReportingClient *client = errorReportingClient(); client && client->isEnabled())
        client->addBreadcrumb(Breadcrumb::navigation(from, to, Clock::instance().now()));
}

QString elementName(const QObject *element)
{
    if (!element)
        return QStringLiteral("unknown");
    const QString className = QString::fromLatin1(element->metaObject()->className());
    return element->objectName().isEmpty() ? className : className + QLatin1Char('#') + element->objectName();
}

void addUserInteractionBreadcrumb(const QObject *element, const QString &action)
{
    if (ErrorReportingClient *client = errorReportingClient(); client && client->isEnabled())
        client->addBreadcrumb(Breadcrumb::userInteraction(action, elementName(element), Clock::instance().now()));
}

void setUser(const QString &uid, const QString &email)
{
    if (ErrorReportingClient *client = errorReportingClient())
        client->setUser(ReportedUser{uid, email});
}

void clearUser()
{
    if (ErrorReportingClient *client = errorReportingClient())
        client->setUser(std::nullopt);
}

QCoro::Task<bool> flushReports(std::chrono::milliseconds timeout)
{
    ErrorReportingClient *client = errorReportingClient();
    if (!client)
        co_return true;
    QCoro::Task<bool> flushing = client->flush(timeout);
    co_return co_await std::move(flushing);
}

} // namespace kelvo::reporting
