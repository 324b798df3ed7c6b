/*
 * Converts between the client's Value tree and the service's v1 protobuf messages, and between
 * paths relative to `root` and full resource names. encodeValue and decodeValue recurse through
 * arrays and maps and pass `root` down at every level. This means a reference at any depth is made
 * absolute when encoded and relative again when decoded. decodeFields and decodeDocument build on
 * decodeValue. Every decoding failure is thrown as the Internal error that malformed builds.
 */
#include "platform/firebase/firestore/value_codec.h"

#include "platform/firebase/firestore/firestore_exception.h"

namespace kelvo::firestore::detail {

namespace {

// Builds the error rather than throwing it. Callers throw the returned value, so every decoding
// failure carries the same prefix and the Internal code.
FirestoreException malformed(const QString &what)
{
    return FirestoreException(ErrorCode::Internal, QStringLiteral("Unexpected message from the server: %1").arg(what));
}

} // namespace

std::string documentName(const QString &path, const std::string &root)
{
    // An empty path names the root itself. With root R, the path "users/u1" gives "R/users/u1".
    return path.isEmpty() ? root : root + "/" + path.toStdString();
}

QString relativePath(const std::string &name, const std::string &root)
{
    // Accepts a name only if it starts with root, then a slash, then at least one more character.
    // For root "R", the name "R/a" gives "a", while "R", "R/" and "Rx/a" all throw.
    if (name.size() > root.size() + 1 && name.compare(0, root.size(), root) == 0 && name[root.size()] == '/')
        return QString::fromStdString(name.substr(root.size() + 1));
    throw malformed(QStringLiteral("document name outside the database: %1").arg(QString::fromStdString(name)));
}

v1::Value encodeValue(const Value &value, const std::string &root)
{
    v1::Value out;
    switch (value.type()) {
    case Value::Type::Null: out.set_null_value(google::protobuf::NULL_VALUE); break;
    case Value::Type::Boolean: out.set_boolean_value(value.toBool()); break;
    case Value::Type::Integer: out.set_integer_value(value.toInteger()); break;
    case Value::Type::Double: out.set_double_value(value.toDouble()); break;
    case Value::Type::Timestamp: {
        const Timestamp t = value.toTimestamp();
        out.mutable_timestamp_value()->set_seconds(t.seconds);
        out.mutable_timestamp_value()->set_nanos(t.nanos);
        break;
    }
    case Value::Type::String: out.set_string_value(value.toString().toStdString()); break;
    case Value::Type::Bytes: {
        const QByteArray bytes = value.toBytes();
        out.set_bytes_value(bytes.constData(), size_t(bytes.size()));
        break;
    }
    case Value::Type::Reference: {
        const Reference reference = value.toReference();
        // A foreign reference already holds a full name from outside this root and is written
        // unchanged. Any other reference is a relative path and is made absolute under root.
        out.set_reference_value(reference.foreign ? reference.path.toStdString() : documentName(reference.path, root));
        break;
    }
    case Value::Type::GeoPoint:
        out.mutable_geo_point_value()->set_latitude(value.toGeoPoint().latitude);
        out.mutable_geo_point_value()->set_longitude(value.toGeoPoint().longitude);
        break;
    case Value::Type::Array: {
        v1::ArrayValue *array = out.mutable_array_value();
        for (const Value &item : value.toArray())
            *array->add_values() = encodeValue(item, root);
        break;
    }
    case Value::Type::Map: {
        auto *fields = out.mutable_map_value()->mutable_fields();
        const Map &map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            (*fields)[it.key().toStdString()] = encodeValue(it.value(), root);
        break;
    }
    // These sentinels have no v1::Value form, so meeting one here throws InvalidArgument instead
    // of sending an empty value.
    case Value::Type::ServerTimestamp:
    case Value::Type::ArrayUnion:
        throw FirestoreException(ErrorCode::InvalidArgument,
                                 QStringLiteral("%1 can only be a field of a set or update, not inside an array")
                                     .arg(toDebugString(value)));
    }
    return out;
}

Value decodeValue(const v1::Value &value, const std::string &root)
{
    switch (value.value_type_case()) {
    case v1::Value::kNullValue: return Value();
    case v1::Value::kBooleanValue: return Value(value.boolean_value());
    case v1::Value::kIntegerValue: return Value(qint64(value.integer_value()));
    case v1::Value::kDoubleValue: return Value(value.double_value());
    case v1::Value::kTimestampValue: {
        const auto &t = value.timestamp_value();
        // Only the nanoseconds are range-checked (0 to 999999999). Seconds are taken as they come.
        if (t.nanos() < 0 || t.nanos() > 999999999)
            throw malformed(QStringLiteral("timestamp with %1 nanoseconds").arg(t.nanos()));
        return Value(Timestamp{t.seconds(), t.nanos()});
    }
    case v1::Value::kStringValue: return Value(QString::fromStdString(value.string_value()));
    case v1::Value::kBytesValue:
        // Copies by pointer and length, so embedded zero bytes are kept.
        return Value::bytes(QByteArray(value.bytes_value().data(), qsizetype(value.bytes_value().size())));
    case v1::Value::kReferenceValue: {
        const std::string &name = value.reference_value();
        // A reference that does not lie below our root keeps its whole name, to be written
        // back as it was read.
        if (name.size() > root.size() + 1 && name.compare(0, root.size() + 1, root + "/") == 0)
            return Value(Reference{relativePath(name, root)});
        // Any other name becomes a foreign reference holding the full name. This includes the root
        // itself and names under another database. The check above already matched relativePath's
        // rule, so that call cannot throw.
        return Value(Reference{QString::fromStdString(name), true});
    }
    case v1::Value::kGeoPointValue:
        return Value(GeoPoint{value.geo_point_value().latitude(), value.geo_point_value().longitude()});
    case v1::Value::kArrayValue: {
        Array items;
        // Reserves for the element count, then appends the decoded items in their wire order.
        items.reserve(value.array_value().values_size());
        for (const v1::Value &item : value.array_value().values())
            items.append(decodeValue(item, root));
        return Value(std::move(items));
    }
    case v1::Value::kMapValue: return Value(decodeFields(value.map_value().fields(), root));
    default:
        // Covers an unset oneof (VALUE_TYPE_NOT_SET) and any kind unknown to this build. The error
        // reports the numeric case.
        throw malformed(QStringLiteral("value of kind %1").arg(int(value.value_type_case())));
    }
}

Map decodeFields(const google::protobuf::Map<std::string, v1::Value> &fields, const std::string &root)
{
    Map map;
    // Each field is decoded with the same root. A malformed value at any depth throws, and no
    // partial map is returned.
    for (const auto &[key, value] : fields)
        map.insert(QString::fromStdString(key), decodeValue(value, root));
    return map;
}

DocumentSnapshot decodeDocument(const v1::Document &document, const std::string &root)
{
    // relativePath throws if the document's name lies outside root.
    return DocumentSnapshot(relativePath(document.name(), root), true, decodeFields(document.fields(), root));
}

} // namespace kelvo::firestore::detail
