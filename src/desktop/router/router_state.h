#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

#include <optional>

namespace kelvo {

// Where the router stands: the location navigated to and the route that matched it.
struct RouterState
{
    // The location with its query, as navigated to ("/resolveTask/t1?fromMini=true").
    QString uri;
    // The location's path, without the query ("/resolveTask/t1").
    QString matchedLocation;
    // The pattern of the matched route ("/resolveTask/:taskId"); empty when no route matched.
    QString path;
    // The route's parameters ("taskId" → "t1") and the query's ("fromMini" → "true"), decoded.
    QHash<QString, QString> pathParameters;
    QHash<QString, QString> queryParameters;

    std::optional<QString> pathParameter(const QString &name) const
    {
        const auto found = pathParameters.constFind(name);
        return found == pathParameters.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
    std::optional<QString> queryParameter(const QString &name) const
    {
        const auto found = queryParameters.constFind(name);
        return found == queryParameters.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }

    friend bool operator==(const RouterState &, const RouterState &) = default;
};

} // namespace kelvo

Q_DECLARE_METATYPE(kelvo::RouterState)
