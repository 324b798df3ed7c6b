// Calls over our gRPC connection against a Firestore service of our own on loopback that cancels
// the first calls it gets, as the emulator now and then does under load: a call that may run
// twice is made again, a bounded number of times; a commit inside a transaction, and any other
// failure, is reported at once.
#include "platform/firebase/firestore/firestore_client.h"
#include "platform/firebase/firestore/firestore_exception.h"

#include "coro_wait.h"

#include "loopback_firestore_settings.h"

#include <grpcpp/server_builder.h>

#include <QtTest>

#include <atomic>

using namespace kelvo::firestore;
using namespace kelvo::firestore::detail;

namespace {

// A Firestore service on loopback that fails the first m_failures calls with m_code and then
// answers normally. One counter is shared by Commit and BatchGetDocuments.
class CancellingFirestore final : public v1::Firestore::Service
{
public:
    CancellingFirestore(int failures, grpc::StatusCode code)
        : m_failures(failures), m_code(code)
    {
        grpc::ServerBuilder builder;
        // Port 0 lets the system pick a free port, which is written to m_port when BuildAndStart
        // runs. If binding fails it stays 0, which the test checks with port() > 0.
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        builder.RegisterService(this);
        m_server = builder.BuildAndStart();
    }
    // Calls still running one second after shutdown starts are cancelled.
    ~CancellingFirestore() override { m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1)); }

    int port() const { return m_port; }
    int calls() const { return m_calls; }

    grpc::Status Commit(grpc::ServerContext *, const v1::CommitRequest *, v1::CommitResponse *) override { return answer(); }
    grpc::Status BatchGetDocuments(grpc::ServerContext *, const v1::BatchGetDocumentsRequest *request,
                                   grpc::ServerWriter<v1::BatchGetDocumentsResponse> *writer) override
    {
        const grpc::Status status = answer();
        if (status.ok()) {
            v1::BatchGetDocumentsResponse response;
            // A successful read says the first requested document is missing, which is why the
            // read rows expect a document that does not exist.
            response.set_missing(request->documents(0));
            writer->Write(response);
        }
        return status;
    }

private:
    grpc::Status answer()
    {
        // The counter is atomic because gRPC runs the handlers on its own threads. The
        // post-increment fails calls 0 to failures-1. For example, with failures 2, calls 0 and 1
        // fail and call 2 succeeds, for 3 calls in all.
        if (m_calls++ < m_failures)
            return grpc::Status(m_code, "call already cancelled");
        return grpc::Status::OK;
    }

    int m_failures;
    grpc::StatusCode m_code;
    std::atomic<int> m_calls = 0;
    int m_port = 0;
    std::unique_ptr<grpc::Server> m_server;
};

} // namespace

class TestGrpcConnection : public QObject
{
    Q_OBJECT

private slots:
    void retries_data();
    void retries();
};

// calls is how many calls the server should see. A commit cancelled three times stops after 3: the
// first try and two retries, after which CANCELLED is reported. Inside a transaction, or with
// PERMISSION_DENIED, there is exactly one call.
void TestGrpcConnection::retries_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("succeeds");

    const int cancelled = int(grpc::StatusCode::CANCELLED);
    QTest::newRow("a commit cancelled once") << "commit" << 1 << cancelled << 2 << true;
    QTest::newRow("a commit cancelled twice") << "commit" << 2 << cancelled << 3 << true;
    QTest::newRow("a commit cancelled three times") << "commit" << 3 << cancelled << 3 << false;
    QTest::newRow("a commit in a transaction") << "transaction commit" << 1 << cancelled << 1 << false;
    QTest::newRow("a read cancelled once") << "read" << 1 << cancelled << 2 << true;
    QTest::newRow("a read in a transaction") << "transaction read" << 1 << cancelled << 1 << false;
    QTest::newRow("a commit refused") << "commit" << 1 << int(grpc::StatusCode::PERMISSION_DENIED) << 1 << false;
}

void TestGrpcConnection::retries()
{
    QFETCH(QString, call);
    QFETCH(int, failures);
    QFETCH(int, code);
    QFETCH(int, calls);
    QFETCH(bool, succeeds);

    CancellingFirestore server(failures, grpc::StatusCode(code));
    QVERIFY(server.port() > 0);
    FirestoreClient client(kelvo::test::loopbackFirestoreSettings(server.port()));
    // A non-empty transaction id puts the call inside a transaction, and such a call must not be
    // retried.
    const std::string transaction = call.startsWith(QLatin1String("transaction")) ? "t1" : "";
    std::optional<ErrorCode> failed;
    try {
        if (call.endsWith(QLatin1String("commit")))
            kelvo::test::waitFor(client.commit({}, transaction), 10000);
        else
            QVERIFY(!kelvo::test::waitFor(client.getDocument(QStringLiteral("c/a"), transaction), 10000).exists());
    } catch (const FirestoreException &error) {
        failed = error.code();
    }
    // The call count is checked whether or not the call failed, so it catches both too many
    // retries and too few.
    QCOMPARE(server.calls(), calls);
    QCOMPARE(!failed.has_value(), succeeds);
    if (failed)
        QCOMPARE(int(*failed), code);
}

QTEST_GUILESS_MAIN(TestGrpcConnection)
#include "test_grpc_connection.moc"
