#include "platform/reporting/report_transport.h"

#include "platform/async/async_error.h"
#include "platform/net/http_exchange.h"
#include "platform/reporting/envelope.h"

#include <QNetworkRequest>

namespace kelvo::reporting {

HttpReportTransport::HttpReportTransport(std::chrono::milliseconds timeout, QNetworkAccessManager *network)
    : m_timeout(timeout)
    , m_network(network)
{
}

QCoro::Task<ReportDelivery> HttpReportTransport::send(QUrl url, QByteArray authHeader, QByteArray envelope)
{
    ReportDelivery delivery;
    try {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kEnvelopeContentType));
        request.setRawHeader("X-Sentry-Auth", authHeader);
        QNetworkAccessManager &network = m_network ? *m_network : sharedNetworkAccessManager();
        QCoro::Task<HttpExchangeResult> post = httpPost(network, request, envelope, m_timeout);
        const HttpExchangeResult result = co_await std::move(post);
        delivery.status = result.status;
        if (!result.answered())
            delivery.failure = result.networkErrorText;
        delivery.retryAfter = result.header("Retry-After");
        delivery.rateLimits = result.header("X-Sentry-Rate-Limits");
    } catch (...) {
        delivery.failure = describeException(std::current_exception());
    }
    co_return delivery;
}

} // namespace kelvo::reporting
