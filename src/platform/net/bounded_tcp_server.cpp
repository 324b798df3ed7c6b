#include "platform/net/bounded_tcp_server.h"

#include "platform/async/clock.h"

#include <QTcpSocket>

#include <algorithm>

namespace kelvo {

namespace {

// How long a refused connection is drained, so that its client reads the answer before the
// connection closes (closing with unread data would reset it and lose the answer).
constexpr std::chrono::seconds drainTime{2};

QByteArray errorAnswer(int status, const QByteArray &reason)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
           + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(reason.size())
           + "\r\nConnection: close\r\n\r\n" + reason;
}

} // namespace

// Watches one connection: counts the bytes of its request as they arrive, before the HTTP
// server reads them, and refuses the request at the first byte beyond a limit.
class BoundedTcpServer::Connection : public QObject
{
public:
    enum class Stage { RequestLine, Headers, Body, Taken, Refused };

    Connection(QTcpSocket *socket, const HttpConnectionLimits &limits, QObject *httpServer)
        : QObject(socket)
        , m_socket(socket)
        , m_limits(limits)
        , m_httpServer(httpServer)
    {
        // Connected before the HTTP server's own handler, so it sees the bytes first.
        connect(socket, &QTcpSocket::readyRead, this, &Connection::arrived);
        Clock::instance().singleShot(limits.idleTimeout, this, [this] { timedOut(); });
    }

    // Called once the HTTP server's handler is connected: notes after each of its turns what it
    // left unread, so that the next turn counts only what is new.
    void watchHandlerTurns()
    {
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_unread = m_socket->bytesAvailable(); });
    }

    QTcpSocket *socket() const { return m_socket; }
    Stage stage() const { return m_stage; }
    // Still bringing its request.
    bool waiting() const { return m_stage == Stage::RequestLine || m_stage == Stage::Headers || m_stage == Stage::Body; }

    void taken()
    {
        if (m_stage == Stage::Refused)
            return;
        m_stage = Stage::Taken;
        stopHttpServerReading();
    }

    // Closes the connection at once, to make room for another one.
    void evict() { m_socket->abort(); }

private:
    void arrived()
    {
        const qint64 available = m_socket->bytesAvailable();
        const qint64 fresh = available - m_unread;
        m_unread = available;
        if (!waiting()) {
            discardInput();
            return;
        }
        if (fresh <= 0)
            return;
        const QByteArray bytes = m_socket->peek(available).right(fresh);
        for (qsizetype i = 0; i < bytes.size() && (m_stage == Stage::RequestLine || m_stage == Stage::Headers); ++i)
            step(bytes[i]);
        if (m_stage == Stage::Body)
            m_body += bytes.size() - m_scannedInChunk;
        m_scannedInChunk = 0;

        if (m_line > m_limits.requestLine)
            refuse(414, "URI Too Long");
        else if (m_headers > m_limits.headers)
            refuse(431, "Request Header Fields Too Large");
        else if (m_body > m_limits.body)
            refuse(413, "Payload Too Large");
    }

    // One byte of the request line or the headers, as the HTTP server reads them: blanks and
    // line breaks before the request line are passed over, a line ends with a line feed, and an
    // empty line ends the headers.
    void step(char byte)
    {
        ++m_scannedInChunk;
        if (m_stage == Stage::RequestLine) {
            ++m_line;
            const bool blank = byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\v';
            if (!blank)
                m_lineStarted = true;
            else if (byte == '\n' && m_lineStarted)
                m_stage = Stage::Headers;
            return;
        }
        ++m_headers;
        if (byte == '\n') {
            if (m_headerLine == 0)
                m_stage = Stage::Body;
            m_headerLine = 0;
        } else if (byte != '\r') {
            ++m_headerLine;
        }
    }

    void timedOut()
    {
        if (!waiting())
            return;
        if (m_line == 0)
            m_socket->disconnectFromHost(); // never said anything
        else
            refuse(408, "Request Timeout");
    }

    void refuse(int status, const QByteArray &reason)
    {
        m_stage = Stage::Refused;
        stopHttpServerReading();
        discardInput();
        m_socket->write(errorAnswer(status, reason));
        // Closed once the client has read the answer and left, or after the drain time.
        Clock::instance().singleShot(drainTime, this, [this] { m_socket->abort(); });
    }

    void stopHttpServerReading()
    {
        if (m_httpServer)
            disconnect(m_socket, &QTcpSocket::readyRead, m_httpServer, nullptr);
    }

    void discardInput()
    {
        if (m_socket->isTransactionStarted())
            m_socket->rollbackTransaction();
        m_socket->skip(m_socket->bytesAvailable());
        m_unread = 0;
    }

    QTcpSocket *m_socket;
    const HttpConnectionLimits m_limits;
    QPointer<QObject> m_httpServer; // the QAbstractHttpServer that reads the requests
    Stage m_stage = Stage::RequestLine;
    bool m_lineStarted = false;
    qint64 m_unread = 0; // bytes the HTTP server left unread after its last turn
    qint64 m_line = 0;
    qint64 m_headers = 0;
    qint64 m_headerLine = 0; // bytes of the current header line, line break left out
    qint64 m_body = 0;
    qsizetype m_scannedInChunk = 0;
};

BoundedTcpServer::BoundedTcpServer(HttpConnectionLimits limits, QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
{
}

BoundedTcpServer::~BoundedTcpServer() = default;

void BoundedTcpServer::incomingConnection(qintptr descriptor)
{
    m_connections.removeAll(nullptr);
    if (m_connections.size() >= m_limits.connections && !makeRoom()) {
        // Every connection held is being answered: this one waits for none of them.
        QTcpSocket refused;
        refused.setSocketDescriptor(descriptor);
        refused.abort();
        return;
    }
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The socket never holds more than a whole request within the limits, and one byte more to
    // see it go beyond them.
    socket->setReadBufferSize(m_limits.requestLine + m_limits.headers + m_limits.body + 1);
    auto *connection = new Connection(socket, m_limits, parent());
    m_connections.append(connection);
    addPendingConnection(socket); // the HTTP server connects its handler here
    connection->watchHandlerTurns();
}

bool BoundedTcpServer::makeRoom()
{
    // Refused connections being drained go first, then the oldest that is still waiting.
    auto victim = std::find_if(m_connections.begin(), m_connections.end(), [](const QPointer<Connection> &c) {
        return c && c->stage() == Connection::Stage::Refused;
    });
    if (victim == m_connections.end())
        victim = std::find_if(m_connections.begin(), m_connections.end(),
                              [](const QPointer<Connection> &c) { return c && c->waiting(); });
    if (victim == m_connections.end())
        return false;
    QPointer<Connection> connection = *victim;
    m_connections.erase(victim);
    connection->evict();
    return true;
}

void BoundedTcpServer::requestTaken(QTcpSocket *socket)
{
    for (const QPointer<Connection> &connection : std::as_const(m_connections)) {
        if (connection && connection->socket() == socket)
            connection->taken();
    }
}

int BoundedTcpServer::connectionCount() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(), [](const QPointer<Connection> &c) { return c; }));
}

} // namespace kelvo
