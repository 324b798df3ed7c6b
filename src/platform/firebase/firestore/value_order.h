#pragma once

#include "platform/firebase/firestore/value.h"

namespace kelvo::firestore {

// The service's order of values, a strict weak order: null < booleans < numbers (integers and
// doubles together by their exact values, NaN first; 1 and 1.0 are equivalent) < time stamps
// < texts (by UTF-8 bytes) < bytes < references < geo points (latitude, then longitude, NaN
// first) < arrays < maps (entry by entry, keys in UTF-8 order). Returns <0, 0 or >0.
int compareValues(const Value &a, const Value &b);

// Document paths compare segment by segment.
int compareDocumentPaths(const QString &a, const QString &b);

} // namespace kelvo::firestore
