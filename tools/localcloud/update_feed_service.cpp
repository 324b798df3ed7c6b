/*
 * Serves an update feed and a download page over HTTP: registerRoutes binds GET /appcast.xml and
 * GET /downloads to lambdas that read the version and report key stored in the service, so the
 * service must outlive the server's use of those routes. The feed is built on each request from
 * the address that request reached, so its links point back to the same host and port the client
 * used.
 */
#include "update_feed_service.h"

#include "http_replies.h"

#include <QHttpServer>
#include <QXmlStreamWriter>

namespace kelvo::localcloud {

namespace {

const QString sparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// scheme://host:port of the address the request came to.
QString origin(const QHttpServerRequest &request)
{
    const QUrl url = request.url();
    return QStringLiteral("http://%1:%2").arg(url.host()).arg(url.port(80));
}

QByteArray appcast(const QString &origin, const QString &version, const QString &reportKey)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    // Declared before the root element, so the namespace declaration lands on rss and the
    // enclosure attributes can use the prefix.
    writer.writeNamespace(sparkleNamespace, QStringLiteral("sparkle"));
    writer.writeStartElement(QStringLiteral("rss"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    writer.writeStartElement(QStringLiteral("channel"));
    writer.writeTextElement(QStringLiteral("title"), QStringLiteral("Kelvo"));
    const QString host = QUrl(origin).authority();
    writer.writeTextElement(QStringLiteral("dsnAddress"), QStringLiteral("http://%1@%2/1").arg(reportKey, host));
    writer.writeStartElement(QStringLiteral("item"));
    writer.writeTextElement(QStringLiteral("title"), QStringLiteral("Kelvo ") + version);
    // Every enclosure carries the same version and type; only the url and os differ.
    const auto enclosure = [&](const QString &os, const QString &url) {
        writer.writeStartElement(QStringLiteral("enclosure"));
        writer.writeAttribute(QStringLiteral("url"), url);
        writer.writeAttribute(sparkleNamespace, QStringLiteral("os"), os);
        writer.writeAttribute(sparkleNamespace, QStringLiteral("version"), version);
        writer.writeAttribute(QStringLiteral("type"), QStringLiteral("application/octet-stream"));
        writer.writeEndElement();
    };
    // The macOS link names a versioned file, so version 1.2 gives /downloads/kelvo-1.2.dmg, while
    // the Linux link points at the HTML page registered below.
    enclosure(QStringLiteral("macos"), origin + QStringLiteral("/downloads/kelvo-%1.dmg").arg(version));
    enclosure(QStringLiteral("linux"), origin + QStringLiteral("/downloads?os=linux"));
    writer.writeEndElement(); // item
    writer.writeEndElement(); // channel
    writer.writeEndElement(); // rss
    writer.writeEndDocument();
    return xml;
}

} // namespace

UpdateFeedService::UpdateFeedService(QString version, QString reportKey)
    : m_version(std::move(version))
    , m_reportKey(std::move(reportKey))
{
}

void UpdateFeedService::registerRoutes(QHttpServer &server)
{
    server.route(QStringLiteral("/appcast.xml"), QHttpServerRequest::Method::Get, [this](const QHttpServerRequest &request) {
        return QHttpServerResponse(QByteArrayLiteral("application/xml; charset=utf-8"),
                                   appcast(origin(request), m_version, m_reportKey));
    });
    // The version is HTML-escaped because it is inserted into markup.
    server.route(QStringLiteral("/downloads"), QHttpServerRequest::Method::Get, [this] {
        return htmlReply(QStringLiteral("Download Kelvo"),
                         QStringLiteral("<h1>Download Kelvo %1</h1><p>This is the local cloud's download page: the newest "
                                        "version of Kelvo for Linux would be offered here.</p>")
                             .arg(m_version.toHtmlEscaped()));
    });
}

} // namespace kelvo::localcloud
