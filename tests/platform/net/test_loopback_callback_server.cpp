// The sign-in's loopback callback server under abuse from other local programs: requests beyond
// its limits are answered and closed, idle connections time out and make room, and the
// browser's real return still arrives. Time runs on a manual clock.
#include "coro_wait.h"

#include "platform/async/manual_clock.h"
#include "platform/net/bounded_tcp_server.h"
#include "platform/net/loopback_callback_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

const HttpConnectionLimits limits;

// A raw client: connects, sends `head`, then streams up to `bodyBytes` of body while no answer
// has come, and collects the answer.
struct RawClient
{
    QTcpSocket socket;
    QByteArray answer;
    qint64 bodySent = 0;

    explicit RawClient(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { answer += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool connected() { return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000); }
    bool open() const { return socket.state() == QAbstractSocket::ConnectedState; }

    void send(const QByteArray &head, qint64 bodyBytes = 0)
    {
        socket.write(head);
        const QByteArray piece(64 * 1024, 'x');
        const QDeadlineTimer deadline(20000);
        while (answer.isEmpty() && bodySent < bodyBytes && open() && !deadline.hasExpired()) {
            if (socket.bytesToWrite() < piece.size()) {
                socket.write(piece);
                bodySent += piece.size();
            }
            QCoreApplication::processEvents();
        }
    }

    // The status of the answer once it is whole (its headers end), or 0.
    int status()
    {
        if (!QTest::qWaitFor([this] { return answer.contains("\r\n\r\n") || !open(); }, 5000))
            return 0;
        return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
    }

    bool closedByServer() { return QTest::qWaitFor([this] { return !open(); }, 5000); }
};

} // namespace

class TestLoopbackCallbackServer : public QObject
{
    Q_OBJECT

    std::optional<ManualClock> m_clock;
    std::optional<ScopedClock> m_installed;

private slots:
    void init()
    {
        m_clock.emplace(QDateTime::currentDateTime());
        m_installed.emplace(*m_clock);
    }

    void cleanup()
    {
        m_installed.reset();
        m_clock.reset();
    }

    void requestsBeyondTheLimitsAreAnsweredAndClosed_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<int>("status");
        QTest::newRow("request line")
            << "GET /callback?code=" + QByteArray(limits.requestLine, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" << qint64(0) << 414;
        QTest::newRow("headers")
            << "GET /callback HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Fill: " + QByteArray(limits.headers, 'a') + "\r\n\r\n" << qint64(0) << 431;
        QTest::newRow("many small headers")
            << "GET /callback HTTP/1.1\r\n" + QByteArray("X-A: b\r\n").repeated(limits.headers / 8 + 1) + "\r\n" << qint64(0) << 431;
        QTest::newRow("body of 1 GB") << QByteArray("POST /callback HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000000\r\n\r\n")
                                       << qint64(1000000000) << 413;
        QTest::newRow("chunked body") << QByteArray("POST /callback HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n")
                                       << qint64(1000000000) << 413;
        // Within the limits, another path or method: answered and closed all the same.
        QTest::newRow("other path") << QByteArray("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << qint64(0) << 404;
        const QByteArray lineEnd(" HTTP/1.1\r\n");
        QTest::newRow("request line at the limit")
            << "GET /x?" + QByteArray(limits.requestLine - 7 - lineEnd.size(), 'a') + lineEnd + "\r\n" << qint64(0) << 404;
        QTest::newRow("headers at the limit")
            << "GET /x HTTP/1.1\r\nX-Fill: " + QByteArray(limits.headers - 8 - 4, 'a') + "\r\n\r\n" << qint64(0) << 404;
        QTest::newRow("body at the limit")
            << "POST /callback HTTP/1.1\r\nContent-Length: " + QByteArray::number(limits.body) + "\r\n\r\n" + QByteArray(limits.body, 'b')
            << qint64(0) << 404;
        QTest::newRow("body a byte beyond the limit")
            << "POST /callback HTTP/1.1\r\nContent-Length: " + QByteArray::number(limits.body + 1) + "\r\n\r\n"
                   + QByteArray(limits.body + 1, 'b')
            << qint64(0) << 413;
    }

    void requestsBeyondTheLimitsAreAnsweredAndClosed()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, bodyBytes);
        QFETCH(int, status);
        LoopbackCallbackServer server;
        QVERIFY(server.listen());
        QCoro::Task<std::optional<LoopbackRequest>> wait = server.waitForRequest(QStringLiteral("/callback"));

        RawClient client(server.port());
        QVERIFY(client.connected());
        client.send(head, bodyBytes);
        QCOMPARE(client.status(), status);
        QVERIFY(client.answer.contains("\r\nConnection: close\r\n"));
        // The body stopped being read long before its end.
        QVERIFY2(client.bodySent < 64 * 1024 * 1024, qPrintable(QString::number(client.bodySent)));
        // Closed once the client has read the answer, at the latest after a short drain.
        m_clock->advance(2s);
        QVERIFY(client.closedByServer());

        server.cancel();
        QVERIFY(!test::waitFor(std::move(wait)));
    }

    // Idle connections beyond the cap make room for newer ones, time out, and never keep the
    // browser's return out.
    void callbackArrivesPastIdleConnections()
    {
        LoopbackCallbackServer server;
        QVERIFY(server.listen());
        QCoro::Task<std::optional<LoopbackRequest>> wait = server.waitForRequest(QStringLiteral("/callback"));

        std::vector<std::unique_ptr<RawClient>> idle;
        for (int i = 0; i < 3 * limits.connections; ++i) {
            idle.push_back(std::make_unique<RawClient>(server.port()));
            QVERIFY(idle.back()->connected());
        }
        const auto openCount = [&idle] {
            return int(std::count_if(idle.begin(), idle.end(), [](const auto &client) { return client->open(); }));
        };
        QTRY_COMPARE(openCount(), limits.connections);
        QVERIFY(idle.back()->open()); // the newest stay

        // A slow request, and a request too large, among them.
        RawClient slow(server.port());
        QVERIFY(slow.connected());
        slow.send("GET /callback?co");
        RawClient large(server.port());
        QVERIFY(large.connected());
        large.send("POST /callback HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n", 1000000000);
        QCOMPARE(large.status(), 413);

        // The browser comes back.
        QNetworkAccessManager browser;
        QNetworkReply *reply = browser.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/callback?code=the-code").arg(server.port()))));
        std::optional<LoopbackRequest> request = test::waitFor(std::move(wait), 10000);
        QVERIFY(request);
        QCOMPARE(request->queryValue(QStringLiteral("code")), QStringLiteral("the-code"));
        request->respondHtml(QStringLiteral("<p>Signed in</p>"));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->readAll(), QByteArray("<p>Signed in</p>"));
        delete reply;
        QVERIFY(openCount() > 0);

        // Idle time passes: the idle connections close, the slow request is answered 408.
        m_clock->advance(limits.idleTimeout);
        QTRY_COMPARE(openCount(), 0);
        QCOMPARE(slow.status(), 408);
        m_clock->advance(2s);
        QVERIFY(slow.closedByServer());
        QVERIFY(large.closedByServer());
    }
};

QTEST_GUILESS_MAIN(TestLoopbackCallbackServer)
#include "test_loopback_callback_server.moc"
