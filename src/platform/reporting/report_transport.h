#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>

class QNetworkAccessManager;

namespace kelvo::reporting {

// What became of one envelope sent.
struct ReportDelivery
{
    int status = 0;  // the endpoint's HTTP status; 0 when it did not answer
    QString failure; // no answer: the reason
    // The answer's pauses, as the endpoint wrote them (see RateLimits); empty when absent.
    QByteArray retryAfter; // Retry-After
    QByteArray rateLimits; // X-Sentry-Rate-Limits

    bool delivered() const { return status >= 200 && status < 300; }
};

// Carries envelopes to the report endpoint. Never throws.
class ReportTransport
{
public:
    virtual ~ReportTransport() = default;
    virtual QCoro::Task<ReportDelivery> send(QUrl url, QByteArray authHeader, QByteArray envelope) = 0;
};

// POSTs envelopes over HTTP(S), each bounded by `timeout` on kelvo::Clock.
class HttpReportTransport final : public ReportTransport
{
public:
    // `network`: the process's shared one when null.
    explicit HttpReportTransport(std::chrono::milliseconds timeout, QNetworkAccessManager *network = nullptr);

    QCoro::Task<ReportDelivery> send(QUrl url, QByteArray authHeader, QByteArray envelope) override;

private:
    std::chrono::milliseconds m_timeout;
    QNetworkAccessManager *m_network;
};

} // namespace kelvo::reporting
