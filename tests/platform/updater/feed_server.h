#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <vector>

namespace kelvo::test {

// An update feed on loopback in the test's own process: `/appcast.xml` answers with `status`
// and `body`, as the test sets them.
class FeedServer
{
public:
    FeedServer()
    {
        m_server.route(QStringLiteral("/appcast.xml"), [this] {
            ++requests;
            return QHttpServerResponse(QByteArrayLiteral("application/xml"), body, status);
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(m_port)); }

    QByteArray body;
    QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok;
    int requests = 0;

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};

// A server that takes connections and never answers.
class SilentServer
{
public:
    SilentServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                m_sockets.emplace_back(socket);
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
};

// An address where nothing listens.
inline QUrl closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(port));
}

// A feed with the given items inside <channel> (the sparkle namespace declared).
inline QByteArray appcastWith(const QString &channelContent)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                           "<channel><title>Kelvo</title>")
            + channelContent + QStringLiteral("</channel></rss>"))
        .toUtf8();
}

inline QString enclosure(const QString &os, const QString &version, const QString &url = {})
{
    QString element = QStringLiteral("<enclosure");
    if (!url.isEmpty())
        element += QStringLiteral(" url=\"%1\"").arg(url);
    if (!os.isEmpty())
        element += QStringLiteral(" sparkle:os=\"%1\"").arg(os);
    if (!version.isEmpty())
        element += QStringLiteral(" sparkle:version=\"%1\"").arg(version);
    return element + QStringLiteral(" type=\"application/octet-stream\"/>");
}

} // namespace kelvo::test
