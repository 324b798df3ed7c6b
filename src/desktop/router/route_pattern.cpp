/*
 * Matches a location's path against a route pattern one segment at a time, collecting the ":name"
 * segments as percent-decoded parameters. It also splits a raw location into a normalised path and
 * its decoded query. A RoutePattern splits its pattern once, when built; match() splits each path
 * the same way, so both sides are compared as segment lists of equal length.
 */
#include "desktop/router/route_pattern.h"

#include <QUrl>
#include <QUrlQuery>

namespace kelvo {

namespace {

// Only one leading "/" is dropped, so "/" gives one empty segment and "/a//b" keeps an empty
// middle segment.
QStringList segmentsOf(const QString &path)
{
    QString trimmed = path;
    if (trimmed.startsWith(QLatin1Char('/')))
        trimmed.remove(0, 1);
    return trimmed.split(QLatin1Char('/'));
}

} // namespace

RoutePattern::RoutePattern(const QString &pattern)
    : m_pattern(pattern)
    , m_segments(segmentsOf(pattern))
{
}

std::optional<QHash<QString, QString>> RoutePattern::match(const QString &path) const
{
    // A path without a leading "/" never matches, since segmentsOf would otherwise treat "x" and
    // "/x" alike.
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QStringList segments = segmentsOf(path);
    // Unequal counts fail at once: "/resolveTask/t1/x" has three segments against the pattern's
    // two.
    if (segments.size() != m_segments.size())
        return std::nullopt;
    QHash<QString, QString> parameters;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &expected = m_segments.at(i);
        if (expected.startsWith(QLatin1Char(':')))
            parameters.insert(expected.mid(1), QUrl::fromPercentEncoding(segments.at(i).toUtf8()));
        else if (expected != segments.at(i))
            return std::nullopt;
    }
    return parameters;
}

ParsedLocation parseLocation(const QString &location)
{
    ParsedLocation parsed;
    const qsizetype question = location.indexOf(QLatin1Char('?'));
    parsed.path = question < 0 ? location : location.left(question);
    // An empty path, as in "?a=1", becomes "/". After that a trailing "/" is chopped only from
    // longer paths, so "/0/" gives "/0".
    if (parsed.path.isEmpty())
        parsed.path = QStringLiteral("/");
    if (parsed.path.size() > 1 && parsed.path.endsWith(QLatin1Char('/')))
        parsed.path.chop(1);
    if (question >= 0) {
        const QUrlQuery query(location.mid(question + 1));
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
            parsed.query.insert(key, value);
    }
    return parsed;
}

} // namespace kelvo
