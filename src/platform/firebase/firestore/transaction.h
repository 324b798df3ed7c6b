#pragma once

#include "platform/firebase/firestore/document_reference.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace google::firestore::v1 { class Write; }

namespace kelvo::firestore {

// The reads and buffered writes of one attempt of a transaction (see Firestore::runTransaction).
// Reads come first; the writes are sent together in one commit.
class Transaction
{
public:
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    QCoro::Task<DocumentSnapshot> get(const DocumentReference &document);
    Transaction &set(const DocumentReference &document, const Map &data, SetOptions options = {});
    Transaction &update(const DocumentReference &document, const Map &data);
    Transaction &deleteDocument(const DocumentReference &document);

private:
    Transaction(std::shared_ptr<detail::FirestoreClient> client, std::string id);
    void checkWritable(const DocumentReference &document) const;

    std::shared_ptr<detail::FirestoreClient> m_client;
    std::string m_id;
    std::vector<google::firestore::v1::Write> m_writes;

    friend class Firestore;
};

} // namespace kelvo::firestore
