#pragma once

#include <QList>
#include <QPointer>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;

namespace kelvo {

// What a connection to a small local HTTP server may hold.
struct HttpConnectionLimits
{
    qint64 requestLine = 16 * 1024; // the first line, with its line break
    qint64 headers = 32 * 1024;     // the header lines and the empty line that ends them
    qint64 body = 16 * 1024;
    // A connection that has not brought a whole request by then is closed (on kelvo::Clock).
    std::chrono::milliseconds idleTimeout{10'000};
    int connections = 32; // held at once
};

// The listening side of a QAbstractHttpServer (hand it to bind()) that holds every connection to
// HttpConnectionLimits, since Qt's HTTP server keeps whole requests in memory, without limits or
// time-outs. The HTTP parsing stays Qt's; this only counts the bytes of the request line, the
// headers and what follows them. A request beyond a limit is answered 414, 431 or 413 and its
// connection closed; a partial request that times out, 408. With `connections` held, a new
// connection first closes the oldest one that has not brought its request yet.
//
// Each connection carries one request: the HTTP server calls requestTaken() when it handles it,
// answers, and closes the connection itself.
class BoundedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit BoundedTcpServer(HttpConnectionLimits limits = {}, QObject *parent = nullptr);
    ~BoundedTcpServer() override;

    const HttpConnectionLimits &limits() const { return m_limits; }

    // The HTTP server took the request of `socket`: it reads nothing more from it, and the
    // connection is neither timed out nor closed to make room while it is answered.
    void requestTaken(QTcpSocket *socket);

    // Connections held now, answered ones still being sent included.
    int connectionCount() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    class Connection;

    bool makeRoom();

    HttpConnectionLimits m_limits;
    QList<QPointer<Connection>> m_connections; // oldest first
};

} // namespace kelvo
