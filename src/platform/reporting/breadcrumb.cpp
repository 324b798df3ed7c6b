#include "platform/reporting/breadcrumb.h"

#include "platform/reporting/report_scrubber.h"
#include "platform/reporting/report_time.h"

namespace kelvo::reporting {

Breadcrumb Breadcrumb::navigation(const QString &from, const QString &to, const QDateTime &timestamp)
{
    Breadcrumb crumb;
    crumb.timestamp = timestamp;
    crumb.type = QStringLiteral("navigation");
    crumb.category = QStringLiteral("navigation");
    crumb.from = scrubRoutePath(from);
    crumb.to = scrubRoutePath(to);
    return crumb;
}

Breadcrumb Breadcrumb::userInteraction(const QString &action, const QString &element, const QDateTime &timestamp)
{
    Breadcrumb crumb;
    crumb.timestamp = timestamp;
    crumb.type = QStringLiteral("user");
    crumb.category = QStringLiteral("ui.") + action;
    crumb.message = element;
    return crumb;
}

QJsonObject Breadcrumb::toJson() const
{
    QJsonObject json{{QStringLiteral("timestamp"), reportTimestamp(timestamp)},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("category"), category},
                     {QStringLiteral("level"), level}};
    if (!message.isEmpty())
        json.insert(QStringLiteral("message"), message);
    if (type == QLatin1String("navigation"))
        json.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}});
    return json;
}

} // namespace kelvo::reporting
