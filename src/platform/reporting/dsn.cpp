#include "platform/reporting/dsn.h"

#include <QRegularExpression>

namespace kelvo::reporting {

namespace {

bool isKey(const QString &text)
{
    static const QRegularExpression key(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return key.match(text).hasMatch();
}

} // namespace

std::optional<Dsn> Dsn::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    Dsn dsn;
    dsn.text = trimmed;
    dsn.scheme = url.scheme();
    dsn.publicKey = url.userName(QUrl::FullyDecoded);
    dsn.secretKey = url.password(QUrl::FullyDecoded);
    dsn.host = url.host();
    dsn.port = url.port();
    if ((dsn.scheme != QLatin1String("https") && dsn.scheme != QLatin1String("http")) || !isKey(dsn.publicKey)
        || (!dsn.secretKey.isEmpty() && !isKey(dsn.secretKey)) || dsn.host.isEmpty())
        return std::nullopt;

    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    dsn.projectId = path.mid(slash + 1);
    dsn.pathPrefix = path.left(slash);
    bool numeric = false;
    dsn.projectId.toULongLong(&numeric);
    if (!numeric || dsn.projectId.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return dsn;
}

QString Dsn::publicText() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setUserName(publicKey);
    url.setHost(host);
    url.setPort(port);
    url.setPath(pathPrefix + QLatin1Char('/') + projectId);
    return url.toString();
}

QUrl Dsn::envelopeUrl() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    url.setPath(pathPrefix + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
    return url;
}

QByteArray Dsn::authHeader(const QString &client) const
{
    QByteArray header = "Sentry sentry_version=7, sentry_client=" + client.toUtf8() + ", sentry_key=" + publicKey.toUtf8();
    if (!secretKey.isEmpty())
        header += ", sentry_secret=" + secretKey.toUtf8();
    return header;
}

} // namespace kelvo::reporting
