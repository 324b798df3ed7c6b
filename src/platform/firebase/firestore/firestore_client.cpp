/*
 * Turns document reads, queries, commits and transaction calls into requests on one
 * GrpcConnection, and owns the WatchStream whose Listen calls are opened on that same connection.
 * Reads and writes outside a transaction are made again when the server cancels them; those inside
 * a transaction are made again only for a refused token, since the transaction retries as a whole.
 * The static overloads take the client by shared pointer, so that it outlives the coroutine
 * awaiting the call.
 */
#include "platform/firebase/firestore/firestore_client.h"

#include "platform/firebase/firestore/grpc_listen_call.h"
#include "platform/firebase/firestore/value_codec.h"

namespace kelvo::firestore::detail {

using Retry = GrpcConnection::Retry;

// The watch stream gets a factory rather than a call: each time it needs a stream it opens a
// GrpcListenCall on this connection, passing on whether a fresh token is wanted.
FirestoreClient::FirestoreClient(FirestoreSettings settings)
    : m_connection(settings)
    , m_watch(m_connection.databaseName(), [this](ListenCall::Handler handler, bool freshToken) {
        return GrpcListenCall::open(m_connection, std::move(handler), freshToken);
    })
{
}

std::string FirestoreClient::name(const QString &path) const
{
    return documentName(path, root());
}

QCoro::Task<DocumentSnapshot> FirestoreClient::getDocument(QString path, std::string transaction)
{
    // BatchGetDocuments rather than GetDocument: it says "missing" instead of failing, and the
    // emulator applies the caller's token to it (its GetDocument reads as unauthenticated).
    v1::BatchGetDocumentsRequest request;
    request.set_database(m_connection.databaseName());
    const std::string documentName = name(path);
    request.add_documents(documentName);
    // An empty id means no transaction; inside one the read is made under its id.
    if (!transaction.empty())
        request.set_transaction(transaction);
    const std::vector<v1::BatchGetDocumentsResponse> responses = co_await m_connection.serverStream<v1::BatchGetDocumentsResponse>(
        request, &v1::Firestore::Stub::PrepareAsyncBatchGetDocuments, transaction.empty() ? Retry::Cancelled : Retry::TokenOnly);
    // Only a response naming this document answers it; if neither found nor missing names it, the
    // stream ended without an answer and Internal is thrown.
    for (const v1::BatchGetDocumentsResponse &response : responses) {
        if (response.has_found() && response.found().name() == documentName)
            co_return decodeDocument(response.found(), root());
        if (response.missing() == documentName)
            co_return DocumentSnapshot(path, false);
    }
    throw FirestoreException(ErrorCode::Internal,
                             QStringLiteral("Unexpected message from the server: no answer for %1").arg(path));
}

QCoro::Task<QuerySnapshot> FirestoreClient::runQuery(QueryDefinition query)
{
    v1::RunQueryRequest request;
    request.set_parent(query.parentName(root()));
    *request.mutable_structured_query() = query.toProto(root());
    const std::vector<v1::RunQueryResponse> responses =
        co_await m_connection.serverStream<v1::RunQueryResponse>(request, &v1::Firestore::Stub::PrepareAsyncRunQuery, Retry::Cancelled);
    // The read time is the last one the stream carried; responses with no document add nothing, so
    // a query matching nothing yields empty docs.
    QuerySnapshot snapshot;
    for (const v1::RunQueryResponse &response : responses) {
        if (response.has_read_time())
            snapshot.readTime = Timestamp{response.read_time().seconds(), response.read_time().nanos()};
        if (response.has_document())
            snapshot.docs.append(decodeDocument(response.document(), root()));
    }
    co_return snapshot;
}

QCoro::Task<> FirestoreClient::commit(std::vector<v1::Write> writes, std::string transaction)
{
    v1::CommitRequest request;
    request.set_database(m_connection.databaseName());
    for (v1::Write &write : writes)
        *request.add_writes() = std::move(write);
    if (!transaction.empty())
        request.set_transaction(transaction);
    // Inside a transaction only a refused token is retried here: a transaction's writes may not
    // run twice, and the transaction retries as a whole.
    co_await m_connection.unary<v1::CommitResponse>(request, &v1::Firestore::Stub::PrepareAsyncCommit,
                                                    transaction.empty() ? Retry::Cancelled : Retry::TokenOnly);
}

QCoro::Task<std::string> FirestoreClient::beginTransaction(std::string retrying)
{
    v1::BeginTransactionRequest request;
    request.set_database(m_connection.databaseName());
    auto *readWrite = request.mutable_options()->mutable_read_write();
    // A retry passes the aborted transaction's id, so that the new transaction is begun as its
    // retry.
    if (!retrying.empty())
        readWrite->set_retry_transaction(retrying);
    const v1::BeginTransactionResponse response = co_await m_connection.unary<v1::BeginTransactionResponse>(
        request, &v1::Firestore::Stub::PrepareAsyncBeginTransaction, Retry::Cancelled);
    // An empty id would read elsewhere as "no transaction", so it is refused here.
    if (response.transaction().empty())
        throw FirestoreException(ErrorCode::Internal, QStringLiteral("Unexpected message from the server: no transaction id"));
    co_return response.transaction();
}

QCoro::Task<> FirestoreClient::rollback(std::string transaction)
{
    v1::RollbackRequest request;
    request.set_database(m_connection.databaseName());
    request.set_transaction(transaction);
    co_await m_connection.unary<google::protobuf::Empty>(request, &v1::Firestore::Stub::PrepareAsyncRollback, Retry::Cancelled);
}

ListenerRegistration FirestoreClient::listen(const std::shared_ptr<FirestoreClient> &client, WatchTarget target,
                                             WatchChangeAggregator::Listener listener)
{
    const int key = client->watch().listen(std::move(target), std::move(listener));
    // The handle holds the client weakly: it does not keep the connection open, and once the
    // client is gone there is nothing to unlisten.
    return ListenerRegistration([weak = std::weak_ptr<FirestoreClient>(client), key] {
        if (auto alive = weak.lock())
            alive->watch().unlisten(key);
    });
}

QCoro::Task<DocumentSnapshot> FirestoreClient::getDocument(std::shared_ptr<FirestoreClient> client, QString path,
                                                           std::string transaction)
{
    // The by-value client lives in this coroutine's frame until the awaited call ends.
    co_return co_await client->getDocument(std::move(path), std::move(transaction));
}

QCoro::Task<QuerySnapshot> FirestoreClient::runQuery(std::shared_ptr<FirestoreClient> client, QueryDefinition query)
{
    co_return co_await client->runQuery(std::move(query));
}

QCoro::Task<> FirestoreClient::commit(std::shared_ptr<FirestoreClient> client, std::vector<v1::Write> writes,
                                      std::string transaction)
{
    co_await client->commit(std::move(writes), std::move(transaction));
}

} // namespace kelvo::firestore::detail
