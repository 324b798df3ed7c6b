#pragma once

#include "platform/firebase/firestore/document_snapshot.h"
#include "platform/firebase/firestore/firestore_exception.h"
#include "platform/firebase/firestore/query_snapshot.h"
#include "platform/firebase/firestore/query_definition.h"

#include <google/firestore/v1/firestore.pb.h>

#include <QHash>
#include <QMap>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kelvo::firestore::detail {

namespace v1 = google::firestore::v1;

// What one listener watches: one document, or a query's result.
struct WatchTarget
{
    QString documentPath; // set for a document
    QueryDefinition query;      // used when documentPath is empty

    bool isDocument() const { return !documentPath.isEmpty(); }
};

// The client side of the Listen protocol, free of any connection: it turns the server's
// ListenResponse messages into consistent snapshots for each listener and says which
// ListenRequest messages to send. Every target keeps the documents of its last consistent
// snapshot, the changes since, whether the server called it current, and its resume token.
// Snapshots are raised at a global NO_CHANGE that carries a read time, for every current
// target whose result changed (or that has not raised one yet).
class WatchChangeAggregator
{
public:
    struct Listener
    {
        std::function<void(const QuerySnapshot &)> onSnapshot; // documents in the target's order
        std::function<void(const FirestoreException &)> onError; // the listener is gone after it
    };

    // `database` is "projects/P/databases/D"; `send` writes one request on the open stream.
    WatchChangeAggregator(std::string database, std::function<void(const v1::ListenRequest &)> send);

    // Registers a listener and, when the stream is open, asks for its target. Returns its key.
    int addListener(WatchTarget target, Listener listener);
    void removeListener(int key);
    bool isEmpty() const { return m_targets.empty(); }

    // The stream opened: ask for every target again, resuming from its last consistent
    // snapshot.
    void streamOpened();
    // The stream ended: changes not yet made consistent are dropped.
    void streamClosed();
    bool isOpen() const { return m_open; }

    // One message from the server. Malformed content fails the listeners it concerns.
    void handle(const v1::ListenResponse &response);

    // Every listener gets the error and is removed.
    void failAll(const FirestoreException &error);

private:
    struct TargetState
    {
        int key = 0;
        WatchTarget target;
        Listener listener;
        // Documents as of the last consistent snapshot, by path.
        QMap<QString, DocumentSnapshot> documents;
        // Changes since then: a document, or none for a removal.
        QHash<QString, std::optional<DocumentSnapshot>> pending;
        bool reset = false;   // drop `documents` before applying `pending`
        bool current = false;
        bool raised = false;
        std::string resumeToken;        // latest seen
        std::string committedResumeToken; // as of the last consistent snapshot
    };

    void sendAdd(int targetId, TargetState &state);
    void sendRemove(int targetId);
    void raiseSnapshots(const google::protobuf::Timestamp &readTime, const std::string &globalToken);
    void handleTargetChange(const v1::TargetChange &change);
    void handleExistenceFilter(const v1::ExistenceFilter &filter);
    void relisten(int targetId); // ask for the target afresh under a new id
    void fail(const QList<int> &targetIds, const FirestoreException &error, bool removeOnServer = true);
    QList<int> targetIdsOf(const google::protobuf::RepeatedField<int32_t> &ids) const;
    void setPending(const QList<int> &targetIds, const QString &path, const std::optional<DocumentSnapshot> &document);
    QMap<QString, DocumentSnapshot> applied(const TargetState &state) const;
    QList<DocumentSnapshot> ordered(const TargetState &state) const;

    std::string m_database;
    std::string m_root;
    std::function<void(const v1::ListenRequest &)> m_send;
    std::map<int, TargetState> m_targets; // by target id
    QHash<int, int> m_targetIdByKey;
    int m_nextTargetId = 1;
    int m_nextKey = 1;
    bool m_open = false;
};

} // namespace kelvo::firestore::detail
