/*
 * Implements the value order declared in the header. compareValues first compares a rank per type,
 * and only within one rank dispatches to a per-type comparison. Arrays and maps recurse back into
 * compareValues element by element. Strings, map keys and path segments all go through
 * compareUtf8. Integers and doubles meet in compareIntegerToDouble so that mixed numbers compare
 * by exact value. Every helper returns -1, 0 or 1.
 */
#include "platform/firebase/firestore/value_order.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvo::firestore {

namespace {

// Timestamp shares rank 3 with ServerTimestamp, and Array shares rank 8 with ArrayUnion, so each
// sentinel sorts among values of its kind. Rank 10 is reached only for a type outside the listed
// cases.
int typeRank(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null: return 0;
    case Value::Type::Boolean: return 1;
    case Value::Type::Integer:
    case Value::Type::Double: return 2;
    case Value::Type::Timestamp:
    case Value::Type::ServerTimestamp: return 3;
    case Value::Type::String: return 4;
    case Value::Type::Bytes: return 5;
    case Value::Type::Reference: return 6;
    case Value::Type::GeoPoint: return 7;
    case Value::Type::Array:
    case Value::Type::ArrayUnion: return 8;
    case Value::Type::Map: return 9;
    }
    return 10;
}

template <class T>
int threeWay(const T &a, const T &b)
{
    // Needs only operator<, so it serves numbers, sizes, Timestamp and QByteArray alike. For
    // example, threeWay(2, 5) is -1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Doubles with NaN first (NaN equal to NaN), so that every double has its place.
int compareDoubles(double x, double y)
{
    // Apart from NaN, threeWay decides, so -0.0 and 0.0 compare equal.
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) ? (std::isnan(y) ? 0 : -1) : 1;
    return threeWay(x, y);
}

// An integer against a double by their exact values (a conversion of either one rounds above
// 2^53, and 2^53 + 1 would equal 2^53).
int compareIntegerToDouble(qint64 i, double d)
{
    // 2^63 is exact as a double while qint64 tops out at 2^63 - 1, so any d at or above it exceeds
    // every integer. Any d below -2^63 is below every integer, and -2^63 itself truncates exactly
    // to qint64's minimum.
    constexpr double twoTo63 = 9223372036854775808.0;
    // NaN sorts before every number, so any integer is greater.
    if (std::isnan(d))
        return 1;
    if (d >= twoTo63)
        return -1;
    if (d < -twoTo63)
        return 1;
    const double whole = std::trunc(d); // within the range of qint64 now
    if (const int c = threeWay(i, qint64(whole)))
        return c;
    // The whole parts are equal, so the fraction decides. For i = 3 and d = 3.5 the fraction is
    // 0.5 and the result is -1. For i = -3 and d = -3.5 the fraction is -0.5, giving 1.
    return threeWay(0.0, d - whole);
}

int compareNumbers(const Value &a, const Value &b)
{
    if (a.isInteger() && b.isInteger())
        return threeWay(a.toInteger(), b.toInteger());
    if (a.isInteger())
        return compareIntegerToDouble(a.toInteger(), b.toDouble());
    // Swaps the operands and negates the result, so the helper always takes the integer first.
    if (b.isInteger())
        return -compareIntegerToDouble(b.toInteger(), a.toDouble());
    return compareDoubles(a.toDouble(), b.toDouble());
}

int compareUtf8(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Compares the common prefix bytewise, then the shorter string first, so "ab" < "abc".
    const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
    return c != 0 ? (c < 0 ? -1 : 1) : threeWay(x.size(), y.size());
}

QStringList keysInUtf8Order(const Map &map)
{
    QStringList keys = map.keys();
    // Sorting by UTF-8 bytes gives the key order compareValues walks through for maps.
    std::sort(keys.begin(), keys.end(), [](const QString &x, const QString &y) { return compareUtf8(x, y) < 0; });
    return keys;
}

} // namespace

// Segment by segment differs from a plain byte comparison. "a/b" sorts before "a-c" because
// segment "a" is a prefix of "a-c", although '-' precedes '/' as a byte. When the shared segments
// are equal, fewer segments sort first.
int compareDocumentPaths(const QString &a, const QString &b)
{
    const QStringList x = a.split(QLatin1Char('/'));
    const QStringList y = b.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
        if (const int c = compareUtf8(x[i], y[i]))
            return c;
    }
    return threeWay(x.size(), y.size());
}

int compareValues(const Value &a, const Value &b)
{
    // A difference in rank decides alone. Past this point a and b share a rank but not necessarily
    // a type, as with Integer and Double.
    if (const int c = threeWay(typeRank(a), typeRank(b)))
        return c;
    switch (a.type()) {
    case Value::Type::Null:
    // All nulls are equal, and a ServerTimestamp in a compares equal to any b of its rank.
    case Value::Type::ServerTimestamp: return 0;
    case Value::Type::Boolean: return threeWay(a.toBool(), b.toBool());
    case Value::Type::Integer:
    case Value::Type::Double: return compareNumbers(a, b);
    case Value::Type::Timestamp: return threeWay(a.toTimestamp(), b.toTimestamp());
    case Value::Type::String: return compareUtf8(a.toString(), b.toString());
    case Value::Type::Bytes: return threeWay(a.toBytes(), b.toBytes());
    case Value::Type::Reference: return compareDocumentPaths(a.toReference().path, b.toReference().path);
    case Value::Type::GeoPoint: {
        if (const int c = compareDoubles(a.toGeoPoint().latitude, b.toGeoPoint().latitude))
            return c;
        return compareDoubles(a.toGeoPoint().longitude, b.toGeoPoint().longitude);
    }
    case Value::Type::Array:
    case Value::Type::ArrayUnion: {
        // The first unequal element decides, else the shorter array comes first. So [1,2] <
        // [1,2,0] and [1,3] > [1,2,9].
        const Array &x = a.toArray();
        const Array &y = b.toArray();
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
            if (const int c = compareValues(x[i], y[i]))
                return c;
        }
        return threeWay(x.size(), y.size());
    }
    case Value::Type::Map: {
        // Entry by entry in the order of their keys' UTF-8 bytes (a QMap orders by UTF-16
        // units, which differs for characters beyond U+FFFF).
        const Map &x = a.toMap();
        const Map &y = b.toMap();
        const QStringList xKeys = keysInUtf8Order(x);
        const QStringList yKeys = keysInUtf8Order(y);
        for (qsizetype i = 0; i < std::min(xKeys.size(), yKeys.size()); ++i) {
            if (const int c = compareUtf8(xKeys[i], yKeys[i]))
                return c;
            // A key decides before its value, so {a:2} < {b:1}. Only when keys match are their
            // values compared.
            if (const int c = compareValues(x.value(xKeys[i]), y.value(yKeys[i])))
                return c;
        }
        return threeWay(xKeys.size(), yKeys.size());
    }
    }
    // Reached only if a.type() is outside the listed cases.
    return 0;
}

} // namespace kelvo::firestore
