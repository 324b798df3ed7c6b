#pragma once

#include "platform/firebase/firestore/firestore_exception.h"
#include "platform/firebase/firestore/listener_registration.h"
#include "platform/firebase/firestore/query_snapshot.h"
#include "platform/firebase/firestore/query_definition.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kelvo::firestore {

namespace detail { class FirestoreClient; }

using QuerySnapshotListener = std::function<void(const QuerySnapshot &)>;
using ErrorListener = std::function<void(const FirestoreException &)>;

// A query over one collection or a collection group. Each method returns a new query.
class Query
{
public:
    Query() = default;

    Query where(const QString &field, FilterOperator op, const Value &value) const;
    Query whereEqualTo(const QString &field, const Value &value) const { return where(field, FilterOperator::EqualTo, value); }
    Query whereArrayContains(const QString &field, const Value &value) const
    {
        return where(field, FilterOperator::ArrayContains, value);
    }
    Query orderBy(const QString &field, Direction direction = Direction::Ascending) const;
    Query limit(int count) const;

    // The result once.
    QCoro::Task<QuerySnapshot> get() const;

    // Live results: the whole ordered result on every change; an error of the query (for
    // example a refused permission) ends the listener.
    ListenerRegistration addSnapshotListener(QuerySnapshotListener onNext, ErrorListener onError = {}) const;

    const detail::QueryDefinition &definition() const { return m_definition; }

protected:
    Query(std::shared_ptr<detail::FirestoreClient> client, detail::QueryDefinition definition)
        : m_client(std::move(client)), m_definition(std::move(definition)) {}

    std::shared_ptr<detail::FirestoreClient> m_client;
    detail::QueryDefinition m_definition;

    friend class Firestore;
    friend class CollectionReference;
};

} // namespace kelvo::firestore
