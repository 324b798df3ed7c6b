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

// A feed that is written as the connection drains, never held whole: `head`, then `pattern`
// `repeats` times (or without end when negative), then `tail`. With `announceLength` the
// answer says its length up front; otherwise it ends when the connection closes.
class StreamingFeedServer
{
public:
    StreamingFeedServer(QByteArray head, QByteArray pattern, qint64 repeats, QByteArray tail, bool announceLength)
        : m_head(std::move(head))
        , m_pattern(std::move(pattern))
        , m_repeats(repeats)
        , m_tail(std::move(tail))
        , m_announceLength(announceLength)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    ~StreamingFeedServer()
    {
        // The connections' handlers hold their connection: taken off, the sockets go.
        for (const std::shared_ptr<Connection> &connection : m_connections) {
            QObject::disconnect(connection->socket.get(), nullptr, nullptr, nullptr);
            connection->socket->abort();
            connection->socket.reset();
        }
    }
    StreamingFeedServer(const StreamingFeedServer &) = delete;
    StreamingFeedServer &operator=(const StreamingFeedServer &) = delete;

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(m_server.serverPort())); }

    qint64 bodySize() const { return m_head.size() + m_pattern.size() * m_repeats + m_tail.size(); }

    int requests = 0;
    qint64 written = 0; // bytes of the body handed to the connections

private:
    struct Connection
    {
        std::unique_ptr<QTcpSocket> socket;
        QByteArray request;
        bool answering = false;
        qint64 repeated = 0;
        bool done = false;
    };

    void serve(QTcpSocket *socket)
    {
        auto connection = std::make_shared<Connection>();
        connection->socket.reset(socket);
        m_connections.push_back(connection);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] {
            connection->request += connection->socket->readAll();
            if (connection->answering || !connection->request.contains("\r\n\r\n"))
                return;
            connection->answering = true;
            ++requests;
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n";
            if (m_announceLength)
                head += "Content-Length: " + QByteArray::number(bodySize()) + "\r\n";
            connection->socket->write(head + "\r\n");
            send(*connection, m_head);
            more(*connection);
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, connection] { more(*connection); });
    }

    void send(Connection &connection, const QByteArray &bytes)
    {
        connection.socket->write(bytes);
        written += bytes.size();
    }

    // Keeps a little written ahead of the connection, and closes it after the tail.
    void more(Connection &connection)
    {
        if (!connection.answering || connection.done)
            return;
        constexpr qint64 ahead = 256 * 1024;
        while (connection.socket->bytesToWrite() < ahead && (m_repeats < 0 || connection.repeated < m_repeats)) {
            send(connection, m_pattern);
            ++connection.repeated;
        }
        if (m_repeats >= 0 && connection.repeated >= m_repeats) {
            connection.done = true;
            send(connection, m_tail);
            connection.socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    QByteArray m_head;
    QByteArray m_pattern;
    qint64 m_repeats;
    QByteArray m_tail;
    bool m_announceLength;
    std::vector<std::shared_ptr<Connection>> m_connections;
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
