#pragma once

#include "platform/firebase/firestore/document_snapshot.h"
#include "platform/firebase/firestore/firestore_exception.h"
#include "platform/firebase/firestore/listener_registration.h"
#include "platform/firebase/firestore/set_options.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kelvo::firestore {

namespace detail { class FirestoreClient; }

class CollectionReference;

using DocumentSnapshotListener = std::function<void(const DocumentSnapshot &)>;

// One document ("patients/p1"). Reads and writes go to the service; nothing is cached.
class DocumentReference
{
public:
    DocumentReference() = default;

    QString id() const;
    QString path() const { return m_path; }
    CollectionReference parent() const;
    CollectionReference collection(const QString &path) const;

    QCoro::Task<DocumentSnapshot> get() const;
    QCoro::Task<> set(Map data, SetOptions options = {}) const;
    QCoro::Task<> update(Map data) const; // fails with not-found on a missing document
    QCoro::Task<> deleteDocument() const;

    // Live snapshots: one per change, `exists` false while the document is missing; an error
    // (for example a refused permission) ends the listener.
    ListenerRegistration addSnapshotListener(DocumentSnapshotListener onNext,
                                             std::function<void(const FirestoreException &)> onError = {}) const;

    friend bool operator==(const DocumentReference &a, const DocumentReference &b)
    {
        return a.m_client == b.m_client && a.m_path == b.m_path;
    }

private:
    DocumentReference(std::shared_ptr<detail::FirestoreClient> client, QString path)
        : m_client(std::move(client)), m_path(std::move(path)) {}

    std::shared_ptr<detail::FirestoreClient> m_client;
    QString m_path;

    friend class Firestore;
    friend class CollectionReference;
    friend class Transaction;
};

} // namespace kelvo::firestore
