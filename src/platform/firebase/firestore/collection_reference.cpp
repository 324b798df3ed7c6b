/*
 * Adds path handling and document creation to Query. The path is kept split into a parent document
 * path and a collection id. New documents are written through DocumentReference::set.
 */
#include "platform/firebase/firestore/collection_reference.h"

#include "platform/firebase/firestore/document_reference.h"
#include "platform/firebase/firestore/firestore.h"
#include "platform/firebase/firestore/firestore_client.h"

namespace kelvo::firestore {

namespace {

detail::QueryDefinition collectionDefinition(const QString &path)
{
    detail::QueryDefinition definition;
    // For "patients/p1/tasks" the parent is "patients/p1" and the id is "tasks". With no slash,
    // lastIndexOf gives -1, so the parent is empty and mid(0) keeps the whole path.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    definition.parentPath = slash < 0 ? QString() : path.left(slash);
    definition.collectionId = path.mid(slash + 1);
    return definition;
}

// Takes both arguments by value, so they stay alive in the coroutine frame while set() is awaited.
QCoro::Task<DocumentReference> addDocument(DocumentReference document, Map data)
{
    co_await document.set(std::move(data));
    co_return document;
}

} // namespace

CollectionReference::CollectionReference(std::shared_ptr<detail::FirestoreClient> client, const QString &path)
    : Query(std::move(client), collectionDefinition(path))
{
}

QString CollectionReference::path() const
{
    return m_definition.parentPath.isEmpty() ? m_definition.collectionId : m_definition.parentPath + QLatin1Char('/') + m_definition.collectionId;
}

std::optional<DocumentReference> CollectionReference::parent() const
{
    if (m_definition.parentPath.isEmpty())
        return std::nullopt;
    return DocumentReference(m_client, m_definition.parentPath);
}

DocumentReference CollectionReference::doc(const QString &id) const
{
    return DocumentReference(m_client, path() + QLatin1Char('/') + id);
}

DocumentReference CollectionReference::doc() const
{
    return doc(autoId());
}

QCoro::Task<DocumentReference> CollectionReference::add(Map data) const
{
    // doc() draws the automatic id here, at the call, and the returned task yields that same
    // reference.
    return addDocument(doc(), std::move(data));
}

} // namespace kelvo::firestore
