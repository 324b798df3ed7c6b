#pragma once

#include "platform/firebase/firestore/document_snapshot.h"
#include "platform/firebase/firestore/field_path.h"
#include "platform/firebase/firestore/value.h"

#include <QList>

#include <string>

// The protocol's message of a query; only the client's own files see its definition.
namespace google::firestore::v1 {
class StructuredQuery;
}

namespace kelvo::firestore {

enum class FilterOperator {
    LessThan,
    LessThanOrEqual,
    EqualTo,
    NotEqualTo,
    GreaterThan,
    GreaterThanOrEqual,
    ArrayContains,
    ArrayContainsAny,
    In,
    NotIn,
};

enum class Direction { Ascending, Descending };

namespace detail {

namespace v1 = google::firestore::v1;

// What a query asks for (collection, filters, orderings, limit), independent of any connection.
struct QueryDefinition
{
    struct Filter
    {
        FieldPath field;
        FilterOperator op = FilterOperator::EqualTo;
        Value value;
    };
    struct Ordering
    {
        FieldPath field;
        Direction direction = Direction::Ascending;
    };

    QString parentPath;    // "" for the root, "patients/p1" for a sub-collection
    QString collectionId;  // "patients", "tasks"
    bool allDescendants = false; // a collection group
    QList<Filter> filters;
    QList<Ordering> orderings;
    int limit = -1; // none

    std::string parentName(const std::string &root) const;
    v1::StructuredQuery toProto(const std::string &root) const;

    // The order in which the service returns the documents: the orderings, then the document
    // name in the direction of the last ordering.
    bool lessThan(const DocumentSnapshot &a, const DocumentSnapshot &b) const;
};

} // namespace detail
} // namespace kelvo::firestore
