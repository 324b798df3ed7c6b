#pragma once

#include "platform/firebase/firestore/query.h"

#include <optional>

namespace kelvo::firestore {

class DocumentReference;

// A collection ("patients", "patients/p1/tasks"); as a query, all of its documents.
class CollectionReference : public Query
{
public:
    CollectionReference() = default;

    QString id() const { return m_definition.collectionId; }
    QString path() const;

    // The document holding this collection; none for a top-level collection.
    std::optional<DocumentReference> parent() const;

    DocumentReference doc(const QString &id) const;
    DocumentReference doc() const; // a new document with an automatic id

    // Creates a document with an automatic id.
    QCoro::Task<DocumentReference> add(Map data) const;

private:
    CollectionReference(std::shared_ptr<detail::FirestoreClient> client, const QString &path);

    friend class Firestore;
    friend class DocumentReference;
};

} // namespace kelvo::firestore
