/*
 * Takes the one request a browser brings back to a loopback port and hands it to a waiting
 * coroutine. listen binds a BoundedTcpServer to Qt's HTTP server. waitForRequest records the path
 * and where to put the request; handleRequest fills that slot and fires the event that resumes the
 * wait, or answers 404. The LoopbackRequest holds the responder until the caller answers, then
 * keepUntilSent detaches the socket. Only one wait is recorded at a time.
 */
#include "platform/net/loopback_callback_server.h"

#include "platform/async/clock.h"
#include "platform/async/one_shot_event.h"
#include "platform/net/bounded_tcp_server.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kelvo {

class LoopbackCallbackServer::Server : public QAbstractHttpServer
{
public:
    struct Waiting
    {
        QString path;
        OneShotEvent *arrived = nullptr;
        std::optional<LoopbackRequest> *slot = nullptr;
    };

    explicit Server(LoopbackCallbackServer *owner)
        : m_owner(owner)
    {
    }

    std::optional<Waiting> waiting;
    BoundedTcpServer *listener = nullptr;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // Each connection carries one request: every answer closes it.
        if (listener)
            listener->requestTaken(socket);
        QHttpServerResponder responder = makeResponder(request, socket);
        // A wrong path or method leaves the wait recorded, so the browser's later return still
        // finds it.
        if (!waiting || request.method() != QHttpServerRequest::Method::Get || request.url().path() != waiting->path) {
            responder.write(QByteArrayLiteral("Not Found"),
                            {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain")},
                             {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}},
                            QHttpServerResponder::StatusCode::NotFound);
            socket->disconnectFromHost();
            return true;
        }
        // Copied and cleared before firing, so a second request to that path gets 404, and the
        // resumed wait finds no record of its own left to clear.
        const Waiting current = *waiting;
        waiting.reset();
        current.slot->emplace(LoopbackRequest(request.query(), std::make_unique<QHttpServerResponder>(std::move(responder)), m_owner));
        current.arrived->fire();
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return; // answered already
        makeResponder(request, socket).write({{QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}},
                                             QHttpServerResponder::StatusCode::NotFound);
        socket->disconnectFromHost();
    }

private:
    LoopbackCallbackServer *m_owner;
};

LoopbackRequest::LoopbackRequest(QUrlQuery query, std::unique_ptr<QHttpServerResponder> responder, LoopbackCallbackServer *server)
    : m_query(std::move(query))
    , m_responder(std::move(responder))
    , m_socket(m_responder->socket())
    , m_server(server)
{
}

LoopbackRequest::LoopbackRequest(LoopbackRequest &&) noexcept = default;
LoopbackRequest &LoopbackRequest::operator=(LoopbackRequest &&) noexcept = default;
LoopbackRequest::~LoopbackRequest() = default;

QString LoopbackRequest::queryValue(const QString &key) const
{
    return m_query.queryItemValue(key, QUrl::FullyDecoded);
}

void LoopbackRequest::respondHtml(const QString &html, int status)
{
    // Does nothing once answered (responder reset) or once the browser's socket is gone.
    if (!m_responder || !m_socket)
        return;
    m_responder->write(html.toUtf8(),
                       {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/html; charset=utf-8")},
                        {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}},
                       static_cast<QHttpServerResponder::StatusCode>(status));
    answered();
}

void LoopbackRequest::redirect(const QUrl &location)
{
    if (!m_responder || !m_socket)
        return;
    m_responder->write({{QByteArrayLiteral("Location"), location.toEncoded()},
                        {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}},
                       QHttpServerResponder::StatusCode::Found);
    answered();
}

void LoopbackRequest::answered()
{
    m_responder.reset();
    if (m_server && m_socket)
        m_server->keepUntilSent(m_socket);
}

LoopbackCallbackServer::LoopbackCallbackServer(QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<Server>(this))
{
}

LoopbackCallbackServer::~LoopbackCallbackServer()
{
    cancel();
}

bool LoopbackCallbackServer::listen()
{
    auto listener = std::make_unique<BoundedTcpServer>();
    // Port 0 lets the system choose a free port, which is read back below.
    if (!listener->listen(QHostAddress::LocalHost, 0))
        return false;
    m_port = listener->serverPort();
    m_server->listener = listener.get();
    // The Server keeps only a plain pointer to the listener, used for requestTaken.
    m_server->bind(listener.release()); // the HTTP server owns it from here
    return true;
}

QCoro::Task<std::optional<LoopbackRequest>> LoopbackCallbackServer::waitForRequest(QString path, std::chrono::milliseconds timeout)
{
    // Ends any earlier wait, which then resumes with no request.
    cancel();
    std::optional<LoopbackRequest> request;
    OneShotEvent arrived;
    m_server->waiting = Server::Waiting{path, &arrived, &request};
    // Firing with no request set ends the wait with none.
    Clock::instance().singleShot(timeout, &arrived, [&arrived] { arrived.fire(); });
    co_await arrived.wait();
    // The record may already be cleared or replaced by a later wait; only this wait's own record
    // is cleared.
    if (m_server->waiting && m_server->waiting->arrived == &arrived)
        m_server->waiting.reset();
    co_return std::move(request);
}

void LoopbackCallbackServer::cancel()
{
    if (m_server && m_server->waiting) {
        OneShotEvent *arrived = m_server->waiting->arrived;
        m_server->waiting.reset();
        arrived->fire();
    }
}

void LoopbackCallbackServer::close()
{
    cancel();
    for (QTcpServer *listener : m_server->servers())
        listener->close();
}

void LoopbackCallbackServer::keepUntilSent(QTcpSocket *socket)
{
    // Let the answer reach the browser even when this server goes away right after: the
    // connection leaves the server's ownership and closes itself once its data is sent.
    socket->setParent(nullptr);
    // The socket is deleted when the peer disconnects or after ten seconds, whichever comes first.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(std::chrono::seconds(10), socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

} // namespace kelvo
