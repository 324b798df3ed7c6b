#pragma once

#include "platform/firebase/firestore/grpc_connection.h"
#include "platform/firebase/firestore/listener_registration.h"
#include "platform/firebase/firestore/query_snapshot.h"
#include "platform/firebase/firestore/query_definition.h"
#include "platform/firebase/firestore/watch_stream.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace kelvo::firestore::detail {

// What the references share: the connection, the Listen stream, and the service's calls in
// our terms. Each call keeps the client alive (callers hold it by shared pointer).
class FirestoreClient
{
public:
    explicit FirestoreClient(FirestoreSettings settings);

    const FirestoreSettings &settings() const { return m_connection.settings(); }
    const std::string &root() const { return m_connection.documentsRoot(); }
    std::string name(const QString &path) const;
    WatchStream &watch() { return m_watch; }

    // A missing document reads as one that does not exist.
    QCoro::Task<DocumentSnapshot> getDocument(QString path, std::string transaction = {});
    QCoro::Task<QuerySnapshot> runQuery(QueryDefinition query);
    QCoro::Task<> commit(std::vector<v1::Write> writes, std::string transaction = {});
    QCoro::Task<std::string> beginTransaction(std::string retrying);
    QCoro::Task<> rollback(std::string transaction);

    // Registers a snapshot listener; the handle keeps only a weak hold on the client.
    static ListenerRegistration listen(const std::shared_ptr<FirestoreClient> &client, WatchTarget target,
                                       WatchChangeAggregator::Listener listener);
    // The calls above, keeping the client alive until they end.
    static QCoro::Task<DocumentSnapshot> getDocument(std::shared_ptr<FirestoreClient> client, QString path,
                                                     std::string transaction = {});
    static QCoro::Task<QuerySnapshot> runQuery(std::shared_ptr<FirestoreClient> client, QueryDefinition query);
    static QCoro::Task<> commit(std::shared_ptr<FirestoreClient> client, std::vector<v1::Write> writes,
                                std::string transaction = {});

private:
    GrpcConnection m_connection;
    WatchStream m_watch; // after the connection: it goes first
};

} // namespace kelvo::firestore::detail
