/*
 * Holds one read document and derives its id and parent collection from its slash-separated path.
 */
#include "platform/firebase/firestore/document_snapshot.h"

namespace kelvo::firestore {

DocumentSnapshot::DocumentSnapshot(QString path, bool exists, Map data)
    : m_path(std::move(path))
    , m_exists(exists)
    , m_data(exists ? std::move(data) : Map{})
{
}

QString DocumentSnapshot::id() const
{
    return m_path.section(QLatin1Char('/'), -1);
}

QString DocumentSnapshot::parentPath() const
{
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : m_path.left(slash);
}

} // namespace kelvo::firestore
