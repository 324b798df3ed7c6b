/*
 * Each of where, orderBy and limit copies the query, changes one part of the copy's definition and
 * returns the copy, leaving the original as it was. get and addSnapshotListener pass the client
 * and the definition to the client's static calls.
 */
#include "platform/firebase/firestore/query.h"

#include "platform/firebase/firestore/firestore_client.h"

namespace kelvo::firestore {

Query Query::where(const QString &field, FilterOperator op, const Value &value) const
{
    Query query = *this;
    query.m_definition.filters.append({FieldPath::fromDotted(field), op, value});
    return query;
}

Query Query::orderBy(const QString &field, Direction direction) const
{
    Query query = *this;
    query.m_definition.orderings.append({FieldPath::fromDotted(field), direction});
    return query;
}

Query Query::limit(int count) const
{
    Query query = *this;
    // A negative count becomes 0, which is sent as a limit of 0, unlike the definition's -1
    // meaning no limit.
    query.m_definition.limit = std::max(0, count);
    return query;
}

QCoro::Task<QuerySnapshot> Query::get() const
{
    return detail::FirestoreClient::runQuery(m_client, m_definition);
}

ListenerRegistration Query::addSnapshotListener(QuerySnapshotListener onNext, ErrorListener onError) const
{
    detail::WatchTarget target;
    target.query = m_definition;
    return detail::FirestoreClient::listen(m_client, std::move(target), {std::move(onNext), std::move(onError)});
}

} // namespace kelvo::firestore
