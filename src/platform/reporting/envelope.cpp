#include "platform/reporting/envelope.h"

#include "platform/reporting/report_event.h"
#include "platform/reporting/report_time.h"

#include <QJsonDocument>

namespace kelvo::reporting {

QByteArray buildEventEnvelope(const QJsonObject &event, const QString &dsn, const QDateTime &sentAt)
{
    const QJsonObject header{{QStringLiteral("event_id"), event.value(QStringLiteral("event_id"))},
                             {QStringLiteral("dsn"), dsn},
                             {QStringLiteral("sent_at"), reportTimestamp(sentAt)},
                             {QStringLiteral("sdk"), QJsonObject{{QStringLiteral("name"), QLatin1String(kReportingSdkName)},
                                                                {QStringLiteral("version"), QLatin1String(kReportingSdkVersion)}}}};
    // Compact JSON holds no raw line break: a line break inside a text is written as \n.
    const QByteArray payload = QJsonDocument(event).toJson(QJsonDocument::Compact);
    const QJsonObject item{{QStringLiteral("type"), QStringLiteral("event")},
                           {QStringLiteral("length"), payload.size()},
                           {QStringLiteral("content_type"), QStringLiteral("application/json")}};
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' + QJsonDocument(item).toJson(QJsonDocument::Compact)
        + '\n' + payload + '\n';
}

} // namespace kelvo::reporting
