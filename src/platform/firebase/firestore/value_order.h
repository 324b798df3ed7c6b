#pragma once

#include "platform/firebase/firestore/value.h"

namespace kelvo::firestore {

// The service's total order of values: null < booleans < numbers (integers and doubles
// together, NaN first) < time stamps < texts (by UTF-8 bytes) < bytes < references < geo points
// < arrays < maps. Returns <0, 0 or >0.
int compareValues(const Value &a, const Value &b);

// Document paths compare segment by segment.
int compareDocumentPaths(const QString &a, const QString &b);

} // namespace kelvo::firestore
