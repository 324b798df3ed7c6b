#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// A route's path pattern: segments separated by "/", where a segment ":name" is a parameter
// that takes one whole segment of the location ("/resolveTask/:taskId"). Literal segments are
// compared exactly. A parameter also takes an empty segment, so "/" matches "/:patientId" with
// an empty id (the route decides what that means).
class RoutePattern
{
public:
    explicit RoutePattern(const QString &pattern);

    const QString &pattern() const { return m_pattern; }

    // The parameters (percent-decoded) when `path` (a location without its query) matches.
    std::optional<QHash<QString, QString>> match(const QString &path) const;

private:
    QString m_pattern;
    QStringList m_segments;
};

// Splits a location into its path and its query parameters (decoded); a trailing "/" of the
// path is dropped, except for "/" itself.
struct ParsedLocation
{
    QString path;
    QHash<QString, QString> query;
};
ParsedLocation parseLocation(const QString &location);

} // namespace kelvo
