#pragma once

#include <QJsonArray>
#include <QString>

class QHttpServer;

namespace kelvo::localcloud {

// A stand-in of the error-report endpoint: `POST /api/1/envelope/` takes an envelope whose
// X-Sentry-Auth header carries `publicKey`, checks its form (envelope header, item headers with
// their lengths, an event item) and keeps it. `GET /localcloud/error-reports` lists what it
// kept, oldest first: {"reports": [{"header": {...}, "item": {...}, "event": {...}}]}.
class ErrorReportSink
{
public:
    explicit ErrorReportSink(QString publicKey);

    void registerRoutes(QHttpServer &server);

private:
    QString m_publicKey;
    QJsonArray m_reports;
};

} // namespace kelvo::localcloud
