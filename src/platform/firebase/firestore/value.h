#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <variant>

namespace kelvo::firestore {

class Value;
using Array = QList<Value>;
using Map = QMap<QString, Value>;

// An instant as Firestore stores it: seconds and nanoseconds since the Unix epoch (UTC).
struct Timestamp
{
    qint64 seconds = 0;
    qint32 nanos = 0;

    static Timestamp fromMicroseconds(qint64 microsecondsSinceEpoch);
    static Timestamp fromDateTime(const QDateTime &dateTime); // millisecond precision, as QDateTime holds
    qint64 toMicroseconds() const;                          // nanoseconds below a microsecond are dropped
    QDateTime toDateTime() const;                           // local time, millisecond precision

    // Within Firestore's range (0001-01-01T00:00:00Z to 9999-12-31T23:59:59.999999999Z) with
    // nanos in [0, 1e9). Only a valid time stamp converts to microseconds without overflow.
    bool isValid() const;

    friend bool operator==(const Timestamp &, const Timestamp &) = default;
    friend auto operator<=>(const Timestamp &, const Timestamp &) = default;
};

struct GeoPoint
{
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const GeoPoint &, const GeoPoint &) = default;
};

// A reference value: the document's path relative to the database root ("patients/p1"). A
// reference read from the service that does not lie below our database root (one into another
// database, or one whose database name is empty) is `foreign`: `path` holds its whole name as
// read, and it is written back exactly so.
struct Reference
{
    QString path;
    bool foreign = false;
    friend bool operator==(const Reference &, const Reference &) = default;
};

// One typed Firestore value. Arrays and maps are shared immutably, so copies are cheap.
// ServerTimestamp and ArrayUnion are write-only sentinels (field transforms); they never
// come back from a read.
class Value
{
public:
    enum class Type {
        Null,
        Boolean,
        Integer,
        Double,
        Timestamp,
        String,
        Bytes,
        Reference,
        GeoPoint,
        Array,
        Map,
        ServerTimestamp,
        ArrayUnion,
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : m_data(value) {}
    Value(int value) : m_data(qint64(value)) {}
    Value(qint64 value) : m_data(value) {}
    Value(double value) : m_data(value) {}
    Value(const firestore::Timestamp &value) : m_data(value) {}
    Value(const QString &value) : m_data(value) {}
    Value(const char *value) : m_data(QString::fromUtf8(value)) {}
    Value(const firestore::GeoPoint &value) : m_data(value) {}
    Value(const firestore::Reference &value) : m_data(value) {}
    Value(firestore::Array value);
    Value(firestore::Map value);

    static Value bytes(const QByteArray &value);
    static Value serverTimestamp();
    static Value arrayUnion(firestore::Array elements);

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isTimestamp() const { return type() == Type::Timestamp; }
    bool isString() const { return type() == Type::String; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isReference() const { return type() == Type::Reference; }
    bool isGeoPoint() const { return type() == Type::GeoPoint; }
    bool isArray() const { return type() == Type::Array; }
    bool isMap() const { return type() == Type::Map; }
    bool isServerTimestamp() const { return type() == Type::ServerTimestamp; }
    bool isArrayUnion() const { return type() == Type::ArrayUnion; }

    // Accessors return a neutral value (false, 0, empty) when the type differs; check first.
    bool toBool() const;
    qint64 toInteger() const;
    double toDouble() const; // integers convert
    firestore::Timestamp toTimestamp() const;
    QString toString() const;
    QByteArray toBytes() const;
    firestore::Reference toReference() const;
    firestore::GeoPoint toGeoPoint() const;
    const firestore::Array &toArray() const;      // also the elements of an ArrayUnion
    const firestore::Map &toMap() const;

    // The value's type in words ("String", "int", "double", "bool", "Timestamp", "List",
    // "Map", ...), as console lines about malformed documents name it.
    QString typeName() const;

    friend bool operator==(const Value &a, const Value &b);

private:
    struct BytesBox { QByteArray bytes; };
    struct ServerTimestampTag {};
    struct ArrayBox { std::shared_ptr<const firestore::Array> items; };
    struct ArrayUnionBox { std::shared_ptr<const firestore::Array> items; };
    struct MapBox { std::shared_ptr<const firestore::Map> fields; };

    // Index order matches Type.
    std::variant<std::monostate, bool, qint64, double, firestore::Timestamp, QString, BytesBox,
                 firestore::Reference, firestore::GeoPoint, ArrayBox, MapBox, ServerTimestampTag,
                 ArrayUnionBox>
        m_data;
};

// Hash consistent with operator== (used by the records' hashes).
size_t qHash(const Value &value, size_t seed = 0) noexcept;

// Debug text of a value (for test failures and text forms of records).
QString toDebugString(const Value &value);

} // namespace kelvo::firestore
