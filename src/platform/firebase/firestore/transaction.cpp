/*
 * Collects the reads and buffered writes of one transaction attempt. get reads a document under
 * the transaction's id through the client, while set, update and deleteDocument only build a
 * protocol write and append it to m_writes. Reads are refused once a write is buffered, and writes
 * accept only documents of the same client.
 */
#include "platform/firebase/firestore/transaction.h"

#include "platform/firebase/firestore/firestore_client.h"
#include "platform/firebase/firestore/write_builder.h"

namespace kelvo::firestore {

Transaction::Transaction(std::shared_ptr<detail::FirestoreClient> client, std::string id)
    : m_client(std::move(client))
    , m_id(std::move(id))
{
}

Transaction::~Transaction() = default;

QCoro::Task<DocumentSnapshot> Transaction::get(const DocumentReference &document)
{
    // Throws once any write is buffered, so every read comes before the first write.
    if (!m_writes.empty())
        throw FirestoreException(ErrorCode::InvalidArgument,
                                 QStringLiteral("A transaction reads all its documents before it writes any"));
    return detail::FirestoreClient::getDocument(m_client, document.path(), m_id);
}

void Transaction::checkWritable(const DocumentReference &document) const
{
    // Compares the shared client pointers, so a reference made through another client object is
    // refused even if it names an identical database.
    if (document.m_client != m_client)
        throw FirestoreException(ErrorCode::InvalidArgument,
                                 QStringLiteral("A transaction writes only documents of its own database"));
}

Transaction &Transaction::set(const DocumentReference &document, const Map &data, SetOptions options)
{
    checkWritable(document);
    m_writes.push_back(detail::setWrite(m_client->name(document.path()), data, options.isMerge(), m_client->root()));
    return *this;
}

Transaction &Transaction::update(const DocumentReference &document, const Map &data)
{
    checkWritable(document);
    m_writes.push_back(detail::updateWrite(m_client->name(document.path()), data, m_client->root()));
    return *this;
}

Transaction &Transaction::deleteDocument(const DocumentReference &document)
{
    checkWritable(document);
    m_writes.push_back(detail::deleteWrite(m_client->name(document.path())));
    return *this;
}

} // namespace kelvo::firestore
