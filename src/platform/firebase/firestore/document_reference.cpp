/*
 * Carries out document reads, writes and listeners as requests to the shared FirestoreClient. Each
 * write becomes a one-element commit. A listener watches a single document path, and its query
 * snapshots are narrowed to one document snapshot.
 */
#include "platform/firebase/firestore/document_reference.h"

#include "platform/firebase/firestore/collection_reference.h"
#include "platform/firebase/firestore/firestore_client.h"
#include "platform/firebase/firestore/write_builder.h"

namespace kelvo::firestore {

namespace {

QCoro::Task<> commitOne(const std::shared_ptr<detail::FirestoreClient> &client, google::firestore::v1::Write write)
{
    std::vector<google::firestore::v1::Write> writes;
    writes.push_back(std::move(write));
    return detail::FirestoreClient::commit(client, std::move(writes));
}

// A write whose arguments are bad fails when awaited, like the call would.
QCoro::Task<> failed(FirestoreException error)
{
    throw error;
    co_return;
}

} // namespace

QString DocumentReference::id() const
{
    // The last segment: "patients/p1" gives "p1".
    return m_path.section(QLatin1Char('/'), -1);
}

CollectionReference DocumentReference::parent() const
{
    // Keeps segments from the first to the second-to-last, dropping the id: "patients/p1/tasks/t1"
    // gives "patients/p1/tasks".
    return CollectionReference(m_client, m_path.section(QLatin1Char('/'), 0, -2));
}

CollectionReference DocumentReference::collection(const QString &path) const
{
    return CollectionReference(m_client, m_path + QLatin1Char('/') + path);
}

QCoro::Task<DocumentSnapshot> DocumentReference::get() const
{
    return detail::FirestoreClient::getDocument(m_client, m_path);
}

QCoro::Task<> DocumentReference::set(Map data, SetOptions options) const
{
    try {
        // Building the write can throw for bad data. Catching here turns that into a task that
        // fails when awaited, so callers meet every error the same way.
        return commitOne(m_client, detail::setWrite(m_client->name(m_path), data, options.isMerge(), m_client->root()));
    } catch (const FirestoreException &error) {
        return failed(error);
    }
}

QCoro::Task<> DocumentReference::update(Map data) const
{
    try {
        return commitOne(m_client, detail::updateWrite(m_client->name(m_path), data, m_client->root()));
    } catch (const FirestoreException &error) {
        return failed(error);
    }
}

QCoro::Task<> DocumentReference::deleteDocument() const
{
    return commitOne(m_client, detail::deleteWrite(m_client->name(m_path)));
}

ListenerRegistration DocumentReference::addSnapshotListener(DocumentSnapshotListener onNext,
                                                            std::function<void(const FirestoreException &)> onError) const
{
    detail::WatchTarget target;
    target.documentPath = m_path;
    // Captured by value, so the callback does not depend on this reference outliving the call.
    const QString path = m_path;
    auto onSnapshot = [path, onNext = std::move(onNext)](const QuerySnapshot &snapshot) {
        if (onNext)
            onNext(snapshot.docs.isEmpty() ? DocumentSnapshot(path, false) : snapshot.docs.first());
    };
    return detail::FirestoreClient::listen(m_client, std::move(target), {std::move(onSnapshot), std::move(onError)});
}

} // namespace kelvo::firestore
