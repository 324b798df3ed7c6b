// The Listen stream over gRPC against a Listen service of our own on loopback that answers with
// raw messages: responses arrive in order, a response that does not parse ends the call at once
// (it does not hang), the server's own status is reported as it was sent, and a token that
// cannot be had ends the call without a word on the wire.
#include "platform/firebase/firestore/grpc_listen_call.h"

#include "loopback_firestore_settings.h"

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/server_builder.h>

#include <QtTest>

#include <atomic>
#include <mutex>

using namespace kelvo::firestore;
using namespace kelvo::firestore::detail;

namespace {

// Serializes the message to its wire bytes. This is used both to build replies and to compare the
// request the server received.
QByteArray serialized(const google::protobuf::Message &message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

// A ListenResponse for target 1 with only a change type set. The handler records nothing but this
// type.
QByteArray targetChange(v1::TargetChange::TargetChangeType type)
{
    v1::ListenResponse response;
    response.mutable_target_change()->set_target_change_type(type);
    response.mutable_target_change()->add_target_ids(1);
    return serialized(response);
}

// Wraps bytes in a single slice, so the generic server sends them exactly as given, malformed or
// not.
grpc::ByteBuffer byteBuffer(const QByteArray &bytes)
{
    grpc::Slice slice(bytes.constData(), size_t(bytes.size()));
    return grpc::ByteBuffer(&slice, 1);
}

// Joins the buffer's slices into one array. If Dump fails, the result is empty.
QByteArray bytesOf(const grpc::ByteBuffer &buffer)
{
    std::vector<grpc::Slice> slices;
    QByteArray bytes;
    if (buffer.Dump(&slices).ok()) {
        for (const grpc::Slice &slice : slices)
            bytes.append(reinterpret_cast<const char *>(slice.begin()), qsizetype(slice.size()));
    }
    return bytes;
}

// Answers the first request of every stream with the given messages, then either ends the
// stream with the given status or holds it open until the client ends it.
class RawListenServer final : public grpc::CallbackGenericService
{
public:
    RawListenServer(QList<QByteArray> replies, std::optional<grpc::Status> end)
        : m_replies(std::move(replies))
        , m_end(std::move(end))
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        // A generic callback service gets every method as raw bytes, so Listen is answered without
        // parsing any message.
        builder.RegisterCallbackGenericService(this);
        m_server = builder.BuildAndStart();
    }
    ~RawListenServer() override { m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1)); }

    int port() const { return m_port; }
    QByteArray firstRequest() const
    {
        std::lock_guard lock(m_mutex);
        return m_firstRequest;
    }
    // Set from OnCancel on a gRPC thread, hence atomic. The test polls it to see that the client
    // ended a stream that was held open.
    std::atomic<bool> cancelled = false;

    grpc::ServerGenericBidiReactor *CreateReactor(grpc::GenericCallbackServerContext *) override { return new Reactor(this); }

private:
    class Reactor final : public grpc::ServerGenericBidiReactor
    {
    public:
        // Only the first client message is ever read. Later ones are never asked for.
        explicit Reactor(RawListenServer *server) : m_server(server) { StartRead(&m_request); }

        // ok is false when the client closed before sending anything. Nothing is recorded or
        // written then.
        void OnReadDone(bool ok) override
        {
            if (!ok)
                return;
            {
                std::lock_guard lock(m_server->m_mutex);
                m_server->m_firstRequest = bytesOf(m_request);
            }
            writeNext();
        }
        // A reactor allows one write at a time, so each reply is started only after the previous
        // one is done. A failed write stops the sending.
        void OnWriteDone(bool ok) override
        {
            if (ok)
                writeNext();
        }
        void OnCancel() override
        {
            m_server->cancelled = true;
            finish(grpc::Status::CANCELLED);
        }
        // OnDone is the last callback, so the reactor deletes itself here; it owns the object
        // created in CreateReactor.
        void OnDone() override { delete this; }

    private:
        void writeNext()
        {
            if (m_next < m_server->m_replies.size()) {
                m_reply = byteBuffer(m_server->m_replies.at(m_next++));
                StartWrite(&m_reply);
            } else if (m_server->m_end) {
                finish(*m_server->m_end);
            }
        }
        // Both OnCancel and writeNext can reach Finish; the exchange lets only the first caller
        // finish the stream.
        void finish(const grpc::Status &status)
        {
            if (!m_finished.exchange(true))
                Finish(status);
        }

        RawListenServer *m_server;
        grpc::ByteBuffer m_request;
        grpc::ByteBuffer m_reply;
        qsizetype m_next = 0;
        std::atomic<bool> m_finished = false;
    };

    const QList<QByteArray> m_replies;
    const std::optional<grpc::Status> m_end;
    int m_port = 0;
    mutable std::mutex m_mutex;
    QByteArray m_firstRequest;
    std::unique_ptr<grpc::Server> m_server;
};

class FailingTokenSource final : public TokenSource
{
public:
    // The co_return makes this a coroutine, so the throw goes through the returned task instead of
    // escaping the call itself.
    QCoro::Task<QString> token(bool) override
    {
        throw std::runtime_error("no token");
        co_return QString();
    }
};

// What a call's handler heard.
struct Heard
{
    bool opened = false;
    QList<int> targetChanges; // the types of the responses, in order
    std::optional<grpc::Status> closed;

    // The callbacks capture this, so Heard must outlive the call. In each test it sits on the
    // stack next to the call.
    ListenCall::Handler handler()
    {
        return {[this] { opened = true; },
                [this](const v1::ListenResponse &response) { targetChanges << int(response.target_change().target_change_type()); },
                [this](const grpc::Status &status) { closed = status; }};
    }
};

// Adds target 1 for the single document c/a. The server expects these exact bytes as the first
// request.
v1::ListenRequest addTarget()
{
    v1::ListenRequest request;
    request.set_database("projects/p/databases/(default)");
    request.mutable_add_target()->set_target_id(1);
    request.mutable_add_target()->mutable_documents()->add_documents("projects/p/databases/(default)/documents/c/a");
    return request;
}

} // namespace

class TestGrpcListenCall : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void missingTokenEndsTheCall();
};

// closedMessage is matched as a prefix of the status message the handler hears.
void TestGrpcListenCall::answers_data()
{
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<int>("endCode"); // -1: the server holds the stream open
    QTest::addColumn<QList<int>>("heard");
    QTest::addColumn<int>("closedCode");
    QTest::addColumn<QString>("closedMessage");

    const QByteArray add = targetChange(v1::TargetChange::ADD);
    const QByteArray current = targetChange(v1::TargetChange::CURRENT);
    // Two messages' frames run into each other: a length prefix where a message should start.
    const QByteArray garbled = QByteArray::fromHex("00000001cc1ac9030ac3030a55") + QByteArray(40, 'x');
    // ADD is heard, then the garbled reply ends the call with INTERNAL, so CURRENT is never
    // delivered. The server held the stream open, so the client has to cancel it.
    QTest::newRow("a response that does not parse ends the call")
        << QList<QByteArray>{add, garbled, current} << -1 << QList<int>{v1::TargetChange::ADD} << int(grpc::StatusCode::INTERNAL)
        << QStringLiteral("Response message parsing error");
    // Both responses arrive, then the server's own code and message reach the handler unchanged.
    QTest::newRow("the server's status")
        << QList<QByteArray>{add, current} << int(grpc::StatusCode::UNAVAILABLE)
        << QList<int>{v1::TargetChange::ADD, v1::TargetChange::CURRENT} << int(grpc::StatusCode::UNAVAILABLE)
        << QStringLiteral("ended by the server");
}

void TestGrpcListenCall::answers()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(int, endCode);
    QFETCH(QList<int>, heard);
    QFETCH(int, closedCode);
    QFETCH(QString, closedMessage);
    const std::optional<grpc::Status> end = endCode < 0
        ? std::nullopt
        : std::optional<grpc::Status>(grpc::Status(grpc::StatusCode(endCode), "ended by the server"));
    RawListenServer server(replies, end);
    QVERIFY(server.port() > 0);
    GrpcConnection connection(kelvo::test::loopbackFirestoreSettings(server.port()));
    Heard call;
    const std::shared_ptr<GrpcListenCall> listen = GrpcListenCall::open(connection, call.handler(), false);
    // The request is written after open returns; the server stores it as the first request.
    listen->write(addTarget());

    // Polls with the event loop running for up to 10 s, since the close arrives asynchronously.
    QTRY_VERIFY_WITH_TIMEOUT(call.closed.has_value(), 10000);
    QVERIFY(call.opened);
    QCOMPARE(call.targetChanges, heard);
    QCOMPARE(int(call.closed->error_code()), closedCode);
    QVERIFY2(QString::fromStdString(call.closed->error_message()).startsWith(closedMessage), call.closed->error_message().c_str());
    QCOMPARE(server.firstRequest(), serialized(addTarget()));
    // A stream the server held open was ended by the client.
    if (endCode < 0)
        QTRY_VERIFY_WITH_TIMEOUT(server.cancelled, 10000);
}

void TestGrpcListenCall::missingTokenEndsTheCall()
{
    // The server has no replies and no end. The client should never reach it.
    RawListenServer server({}, std::nullopt);
    FirestoreSettings settings = kelvo::test::loopbackFirestoreSettings(server.port());
    settings.tokenSource = std::make_shared<FailingTokenSource>();
    GrpcConnection connection(settings);
    Heard call;
    const std::shared_ptr<GrpcListenCall> listen = GrpcListenCall::open(connection, call.handler(), true);
    // Checked straight after open: the close must come later through the event loop, not during
    // the call.
    QVERIFY(!call.closed); // never from inside open()
    QTRY_VERIFY_WITH_TIMEOUT(call.closed.has_value(), 10000);
    // A token failure is reported as UNAVAILABLE. opened never fires, and nothing reaches the
    // server.
    QCOMPARE(call.closed->error_code(), grpc::StatusCode::UNAVAILABLE);
    QVERIFY(!call.opened);
    QVERIFY(server.firstRequest().isEmpty());
}

QTEST_GUILESS_MAIN(TestGrpcListenCall)
#include "test_grpc_listen_call.moc"
