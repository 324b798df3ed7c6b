/*
 * Implements the typed value and its time stamp. Timestamp converts to and from microseconds and
 * QDateTime. Arrays, maps, bytes and the two write sentinels are boxed into the variant. Accessors
 * fall back to neutral values. Equality, hashing and debug text each switch on type(), so an Array
 * and an ArrayUnion with the same elements stay distinct in all three.
 */
#include "platform/firebase/firestore/value.h"

#include <QHashFunctions>
#include <QStringList>

namespace kelvo::firestore {

namespace {
// Shared empty containers let toArray and toMap return a reference when the type differs;
// function-local statics are built on first use.
const Array &emptyArray()
{
    static const Array array;
    return array;
}
const Map &emptyMap()
{
    static const Map map;
    return map;
}
} // namespace

Timestamp Timestamp::fromMicroseconds(qint64 microsecondsSinceEpoch)
{
    // Floor division so that instants before the epoch keep nanos in [0, 1e9).
    qint64 seconds = microsecondsSinceEpoch / 1000000;
    qint64 micros = microsecondsSinceEpoch % 1000000;
    // Example: -1500000 µs truncates to seconds -1 and micros -500000, which is corrected here to
    // seconds -2 and micros 500000, so nanos is 500000000.
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    return {seconds, qint32(micros * 1000)};
}

Timestamp Timestamp::fromDateTime(const QDateTime &dateTime)
{
    // QDateTime holds milliseconds, so the resulting nanos are always a multiple of 1000000.
    return fromMicroseconds(dateTime.toMSecsSinceEpoch() * 1000);
}

qint64 Timestamp::toMicroseconds() const
{
    // Example: seconds 2 and nanos 1999 give 2000001.
    return seconds * 1000000 + nanos / 1000;
}

QDateTime Timestamp::toDateTime() const
{
    // Truncates nanos to milliseconds: seconds 1 and nanos 999999999 give 1999 ms.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanos / 1000000);
}

bool Timestamp::isValid() const
{
    constexpr qint64 minSeconds = -62135596800; // 0001-01-01T00:00:00Z
    constexpr qint64 maxSeconds = 253402300799; // 9999-12-31T23:59:59Z
    return seconds >= minSeconds && seconds <= maxSeconds && nanos >= 0 && nanos < 1000000000;
}

// The array is moved into a shared const copy, so later copies of the Value share it instead of
// copying the elements.
Value::Value(Array value)
    : m_data(ArrayBox{std::make_shared<const Array>(std::move(value))})
{
}

Value::Value(Map value)
    : m_data(MapBox{std::make_shared<const Map>(std::move(value))})
{
}

Value Value::bytes(const QByteArray &value)
{
    Value v;
    v.m_data = BytesBox{value};
    return v;
}

Value Value::serverTimestamp()
{
    Value v;
    v.m_data = ServerTimestampTag{};
    return v;
}

// Boxed apart from ArrayBox so that the variant index tells an arrayUnion from a plain array with
// the same elements.
Value Value::arrayUnion(Array elements)
{
    Value v;
    v.m_data = ArrayUnionBox{std::make_shared<const Array>(std::move(elements))};
    return v;
}

bool Value::toBool() const
{
    const bool *b = std::get_if<bool>(&m_data);
    return b && *b;
}

qint64 Value::toInteger() const
{
    const qint64 *i = std::get_if<qint64>(&m_data);
    return i ? *i : 0;
}

double Value::toDouble() const
{
    // An integer converts through toInteger, and any other type gives 0.0.
    if (const double *d = std::get_if<double>(&m_data))
        return *d;
    return double(toInteger());
}

Timestamp Value::toTimestamp() const
{
    const Timestamp *t = std::get_if<Timestamp>(&m_data);
    return t ? *t : Timestamp{};
}

QString Value::toString() const
{
    const QString *s = std::get_if<QString>(&m_data);
    return s ? *s : QString();
}

QByteArray Value::toBytes() const
{
    const BytesBox *b = std::get_if<BytesBox>(&m_data);
    return b ? b->bytes : QByteArray();
}

Reference Value::toReference() const
{
    const Reference *r = std::get_if<Reference>(&m_data);
    return r ? *r : Reference{};
}

GeoPoint Value::toGeoPoint() const
{
    const GeoPoint *g = std::get_if<GeoPoint>(&m_data);
    return g ? *g : GeoPoint{};
}

const Array &Value::toArray() const
{
    // Both array alternatives expose their elements here, and any other type yields the shared
    // empty array.
    if (const ArrayBox *a = std::get_if<ArrayBox>(&m_data))
        return *a->items;
    if (const ArrayUnionBox *u = std::get_if<ArrayUnionBox>(&m_data))
        return *u->items;
    return emptyArray();
}

const Map &Value::toMap() const
{
    const MapBox *m = std::get_if<MapBox>(&m_data);
    return m ? *m->fields : emptyMap();
}

QString Value::typeName() const
{
    // Each Type has its own name; the empty string at the end is reached only for a value outside
    // the enum.
    switch (type()) {
    case Type::Null: return QStringLiteral("Null");
    case Type::Boolean: return QStringLiteral("bool");
    case Type::Integer: return QStringLiteral("int");
    case Type::Double: return QStringLiteral("double");
    case Type::Timestamp: return QStringLiteral("Timestamp");
    case Type::String: return QStringLiteral("String");
    case Type::Bytes: return QStringLiteral("Bytes");
    case Type::Reference: return QStringLiteral("DocumentReference");
    case Type::GeoPoint: return QStringLiteral("GeoPoint");
    case Type::Array: return QStringLiteral("List");
    case Type::Map: return QStringLiteral("Map");
    case Type::ServerTimestamp: return QStringLiteral("ServerTimestamp");
    case Type::ArrayUnion: return QStringLiteral("ArrayUnion");
    }
    return QString();
}

bool operator==(const Value &a, const Value &b)
{
    // Values of different types are never equal, so integer 1 and double 1.0 differ, as do an
    // array and an arrayUnion with the same elements.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::Type::Null:
    // Null and ServerTimestamp carry no payload, so any two of the same type are equal.
    case Value::Type::ServerTimestamp:
        return true;
    case Value::Type::Boolean: return a.toBool() == b.toBool();
    case Value::Type::Integer: return a.toInteger() == b.toInteger();
    // Doubles compare as IEEE values: NaN is unequal to itself, and 0.0 equals -0.0.
    case Value::Type::Double: return a.toDouble() == b.toDouble();
    case Value::Type::Timestamp: return a.toTimestamp() == b.toTimestamp();
    case Value::Type::String: return a.toString() == b.toString();
    case Value::Type::Bytes: return a.toBytes() == b.toBytes();
    case Value::Type::Reference: return a.toReference() == b.toReference();
    case Value::Type::GeoPoint: return a.toGeoPoint() == b.toGeoPoint();
    case Value::Type::Array:
    case Value::Type::ArrayUnion: return a.toArray() == b.toArray();
    // QMap equality compares keys and values in key order, recursing through this operator for
    // nested values.
    case Value::Type::Map: return a.toMap() == b.toMap();
    }
    return false;
}

size_t qHash(const Value &value, size_t seed) noexcept
{
    // Mixing in the type first gives an array and an arrayUnion with equal elements different
    // seeds, in line with operator== keeping them apart.
    seed = ::qHash(int(value.type()), seed);
    switch (value.type()) {
    case Value::Type::Null:
    case Value::Type::ServerTimestamp:
        return seed;
    case Value::Type::Boolean: return ::qHash(value.toBool(), seed);
    case Value::Type::Integer: return ::qHash(value.toInteger(), seed);
    case Value::Type::Double: return ::qHash(value.toDouble(), seed);
    case Value::Type::Timestamp: {
        const Timestamp t = value.toTimestamp();
        return qHashMulti(seed, t.seconds, t.nanos);
    }
    case Value::Type::String: return ::qHash(value.toString(), seed);
    case Value::Type::Bytes: return ::qHash(value.toBytes(), seed);
    // Only the path is hashed and not the foreign flag, which still agrees with operator== because
    // equal references share a path.
    case Value::Type::Reference: return ::qHash(value.toReference().path, seed);
    case Value::Type::GeoPoint: {
        const GeoPoint g = value.toGeoPoint();
        return qHashMulti(seed, g.latitude, g.longitude);
    }
    case Value::Type::Array:
    case Value::Type::ArrayUnion: {
        // Each element's hash is chained through the seed, so the element order changes the
        // result.
        for (const Value &item : value.toArray())
            seed = qHash(item, seed);
        return seed;
    }
    case Value::Type::Map: {
        const Map &map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            seed = qHash(it.value(), ::qHash(it.key(), seed));
        return seed;
    }
    }
    return seed;
}

QString toDebugString(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null: return QStringLiteral("null");
    case Value::Type::Boolean: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Type::Integer: return QString::number(value.toInteger());
    case Value::Type::Double: return QString::number(value.toDouble());
    case Value::Type::Timestamp: {
        const Timestamp t = value.toTimestamp();
        return QStringLiteral("Timestamp(seconds=%1, nanoseconds=%2)").arg(t.seconds).arg(t.nanos);
    }
    // Strings print without quotes, so the string "null" prints like a Null value.
    case Value::Type::String: return value.toString();
    case Value::Type::Bytes: return QStringLiteral("Bytes(%1)").arg(QString::fromLatin1(value.toBytes().toBase64()));
    case Value::Type::Reference: return QStringLiteral("DocumentReference(%1)").arg(value.toReference().path);
    case Value::Type::GeoPoint: {
        const GeoPoint g = value.toGeoPoint();
        return QStringLiteral("GeoPoint(%1, %2)").arg(g.latitude).arg(g.longitude);
    }
    case Value::Type::ServerTimestamp: return QStringLiteral("FieldValue.serverTimestamp()");
    case Value::Type::Array:
    case Value::Type::ArrayUnion: {
        QStringList items;
        for (const Value &item : value.toArray())
            items << toDebugString(item);
        const QString list = QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
        // Example: an arrayUnion of 1 and "a" prints FieldValue.arrayUnion([1, a]).
        return value.isArrayUnion() ? QStringLiteral("FieldValue.arrayUnion(%1)").arg(list) : list;
    }
    case Value::Type::Map: {
        QStringList items;
        const Map &map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            items << it.key() + QLatin1String(": ") + toDebugString(it.value());
        return QLatin1Char('{') + items.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    }
    return QString();
}

} // namespace kelvo::firestore
