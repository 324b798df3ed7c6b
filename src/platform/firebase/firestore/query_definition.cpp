/*
 * Turns a query's definition into the protocol's StructuredQuery and orders documents the way the
 * service returns them, so results held locally can be kept in the query's order. toProto writes
 * one from entry, the filters, the orderings and the limit when set. lessThan compares the ordered
 * fields that lookup finds in each document, then falls back to the document paths.
 */
#include "platform/firebase/firestore/query_definition.h"

#include "platform/firebase/firestore/value_codec.h"
#include "platform/firebase/firestore/value_order.h"

#include <google/firestore/v1/query.pb.h>

namespace kelvo::firestore::detail {

namespace {

v1::StructuredQuery::FieldFilter::Operator toProto(FilterOperator op)
{
    using F = v1::StructuredQuery::FieldFilter;
    switch (op) {
    case FilterOperator::LessThan: return F::LESS_THAN;
    case FilterOperator::LessThanOrEqual: return F::LESS_THAN_OR_EQUAL;
    case FilterOperator::EqualTo: return F::EQUAL;
    case FilterOperator::NotEqualTo: return F::NOT_EQUAL;
    case FilterOperator::GreaterThan: return F::GREATER_THAN;
    case FilterOperator::GreaterThanOrEqual: return F::GREATER_THAN_OR_EQUAL;
    case FilterOperator::ArrayContains: return F::ARRAY_CONTAINS;
    case FilterOperator::ArrayContainsAny: return F::ARRAY_CONTAINS_ANY;
    case FilterOperator::In: return F::IN;
    case FilterOperator::NotIn: return F::NOT_IN;
    }
    // Reached only for a value outside the enum's listed cases.
    return F::OPERATOR_UNSPECIFIED;
}

// The field's value in a document, or nothing when a map along the path is missing.
const Value *lookup(const DocumentSnapshot &document, const FieldPath &path)
{
    const Map *map = &document.data();
    const Value *value = nullptr;
    // Each segment descends one map level, and a value that is not a map ends the walk: for path
    // a.b, {a: {b: 1}} gives 1, while {a: 5} gives nothing. An empty path also gives nothing.
    for (const QString &segment : path.segments()) {
        if (!map)
            return nullptr;
        auto it = map->constFind(segment);
        if (it == map->cend())
            return nullptr;
        value = &it.value();
        map = value->isMap() ? &value->toMap() : nullptr;
    }
    return value;
}

} // namespace

std::string QueryDefinition::parentName(const std::string &root) const
{
    return documentName(parentPath, root);
}

v1::StructuredQuery QueryDefinition::toProto(const std::string &root) const
{
    v1::StructuredQuery query;
    auto *from = query.add_from();
    from->set_collection_id(collectionId.toStdString());
    from->set_all_descendants(allDescendants);

    auto fill = [&](v1::StructuredQuery::FieldFilter *out, const Filter &filter) {
        out->mutable_field()->set_field_path(filter.field.canonical().toStdString());
        out->set_op(detail::toProto(filter.op));
        *out->mutable_value() = encodeValue(filter.value, root);
    };
    // No filters leave where unset, one filter is sent on its own, and several are sent as an AND
    // of field filters.
    if (filters.size() == 1) {
        fill(query.mutable_where()->mutable_field_filter(), filters.first());
    } else if (filters.size() > 1) {
        auto *composite = query.mutable_where()->mutable_composite_filter();
        composite->set_op(v1::StructuredQuery::CompositeFilter::AND);
        for (const Filter &filter : filters)
            fill(composite->add_filters()->mutable_field_filter(), filter);
    }
    for (const Ordering &ordering : orderings) {
        auto *order = query.add_order_by();
        order->mutable_field()->set_field_path(ordering.field.canonical().toStdString());
        order->set_direction(ordering.direction == Direction::Descending ? v1::StructuredQuery::DESCENDING
                                                                         : v1::StructuredQuery::ASCENDING);
    }
    // The default -1 sends no limit; 0 and above are sent as given.
    if (limit >= 0)
        query.mutable_limit()->set_value(limit);
    return query;
}

bool QueryDefinition::lessThan(const DocumentSnapshot &a, const DocumentSnapshot &b) const
{
    // A field missing from a document compares as this default Null value.
    static const Value missing;
    for (const Ordering &ordering : orderings) {
        // An ordering by document ID ends the field comparisons, and the path comparison below
        // decides.
        if (ordering.field == FieldPath::documentId())
            break;
        const Value *x = lookup(a, ordering.field);
        const Value *y = lookup(b, ordering.field);
        int c = compareValues(x ? *x : missing, y ? *y : missing);
        if (ordering.direction == Direction::Descending)
            c = -c;
        if (c != 0)
            return c < 0;
    }
    // Ties fall to the document path, reversed when the last ordering is descending; with no
    // orderings the paths sort ascending.
    const bool descending = !orderings.isEmpty() && orderings.last().direction == Direction::Descending;
    const int c = compareDocumentPaths(a.path(), b.path());
    return descending ? c > 0 : c < 0;
}

} // namespace kelvo::firestore::detail
