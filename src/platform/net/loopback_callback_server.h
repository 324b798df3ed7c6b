#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QHttpServerResponder;
class QTcpSocket;

namespace kelvo {

class LoopbackCallbackServer;

// The browser's request to the loopback server, held open until it is answered.
class LoopbackRequest
{
public:
    LoopbackRequest(LoopbackRequest &&) noexcept;
    LoopbackRequest &operator=(LoopbackRequest &&) noexcept;
    ~LoopbackRequest();

    const QUrlQuery &query() const { return m_query; }
    QString queryValue(const QString &key) const; // fully decoded; empty when absent

    // Each answers once; later calls do nothing. Nothing is written when the browser has gone.
    void respondHtml(const QString &html, int status = 200);
    void redirect(const QUrl &location);

private:
    friend class LoopbackCallbackServer;
    LoopbackRequest(QUrlQuery query, std::unique_ptr<QHttpServerResponder> responder, LoopbackCallbackServer *server);
    void answered();

    QUrlQuery m_query;
    std::unique_ptr<QHttpServerResponder> m_responder;
    QPointer<QTcpSocket> m_socket;
    QPointer<LoopbackCallbackServer> m_server;
};

// A one-shot HTTP server on 127.0.0.1 (a free port) that waits for the browser to come back to
// one path. Requests to any other path, or with another method than GET, get 404 and the wait
// goes on. The wait ends with the request, or with none when it is cancelled or times out.
// Every answer closes its connection. What a connection may send, how long it may stay idle and
// how many are held at once are bounded (BoundedTcpServer's limits), so that no local program can
// fill the memory or the descriptors of the process or keep the browser's return out.
class LoopbackCallbackServer : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::minutes defaultWait{5};

    explicit LoopbackCallbackServer(QObject *parent = nullptr);
    ~LoopbackCallbackServer() override;

    bool listen();
    quint16 port() const { return m_port; }

    // The wait runs on kelvo::Clock.
    QCoro::Task<std::optional<LoopbackRequest>> waitForRequest(QString path, std::chrono::milliseconds timeout = defaultWait);
    void cancel();
    // Stops listening; answered connections are closed once their answer has been sent.
    void close();

private:
    class Server;
    friend class LoopbackRequest;
    void keepUntilSent(QTcpSocket *socket);

    std::unique_ptr<Server> m_server;
    quint16 m_port = 0;
};

} // namespace kelvo
