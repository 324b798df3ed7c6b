/*
 * Typed reading and writing of record fields in a stored map. Every reader first calls present,
 * which treats absent and null keys alike. It then checks the value's type and throws
 * RecordFormatError through failField or failType; the message carries the key and type names but
 * no value. The read forms return nothing where the require forms fail through required. The
 * writers turn optional values back into values, with absent written as null.
 */
#include "core/models/record_fields.h"

#include "core/models/record_format_error.h"
#include "core/models/timestamp_nullable_converter.h"

#include <cmath>

namespace kelvo::record_fields {

namespace {

// Gives messages such as: field "email": required field is missing.
[[noreturn]] void failField(const QString &key, const QString &problem)
{
    throw RecordFormatError(QStringLiteral("field \"%1\": %2").arg(key, problem));
}

// The message pairs the stored value's type name with the expected type.
[[noreturn]] void failType(const QString &key, const firestore::Value &value, const char *expected)
{
    failField(key, QStringLiteral("%1 is not a %2").arg(value.typeName(), QLatin1String(expected)));
}

// The stored value, or nothing for an absent or null key.
const firestore::Value *present(const firestore::Map &map, const QString &key)
{
    // The pointer aims into `map` and stays usable only while that map is alive and unchanged.
    const auto it = map.constFind(key);
    return it == map.cend() || it->isNull() ? nullptr : &*it;
}

const firestore::Value &required(const firestore::Map &map, const QString &key)
{
    const firestore::Value *value = present(map, key);
    if (!value)
        failField(key, QStringLiteral("required field is missing"));
    return *value;
}

} // namespace

// Anything that is not an array fails; an empty array passes because the loop has nothing to
// reject.
bool isStringList(const firestore::Value &value)
{
    if (!value.isArray())
        return false;
    for (const firestore::Value &element : value.toArray()) {
        if (!element.isString())
            return false;
    }
    return true;
}

std::optional<QString> readText(const firestore::Map &map, const QString &key)
{
    if (!present(map, key))
        return std::nullopt;
    // Presence is already checked, so only requireText's type error can be thrown from here.
    return requireText(map, key);
}

std::optional<bool> readFlag(const firestore::Map &map, const QString &key)
{
    if (!present(map, key))
        return std::nullopt;
    return requireFlag(map, key);
}

std::optional<QStringList> readTextList(const firestore::Map &map, const QString &key)
{
    const firestore::Value *value = present(map, key);
    if (!value)
        return std::nullopt;
    // Every element is checked before the list is built, so one bad element fails the whole field
    // and no partial list is returned.
    if (!isStringList(*value))
        failType(key, *value, "List of String");
    QStringList list;
    list.reserve(value->toArray().size());
    for (const firestore::Value &element : value->toArray())
        list.append(element.toString());
    return list;
}

std::optional<LocalDateTime> readTime(const firestore::Map &map, const QString &key)
{
    const firestore::Value *value = present(map, key);
    if (!value)
        return std::nullopt;
    // The converter's message lacks the key, so it is rethrown with the key in front, e.g. field
    // "createdAt": Timestamp out of range. Because failField never returns, control cannot fall
    // off the end.
    try {
        return TimestampNullableConverter::fromJson(*value);
    } catch (const RecordFormatError &error) {
        failField(key, error.message());
    }
}

std::optional<qint64> readWholeNumber(const firestore::Map &map, const QString &key)
{
    const firestore::Value *value = present(map, key);
    if (!value)
        return std::nullopt;
    // Stored integers are returned as they are, with no range check.
    if (value->isInteger())
        return value->toInteger();
    if (!value->isDouble())
        failType(key, *value, "number");
    // Truncation goes towards zero: 3.9 gives 3 and -3.9 gives -3. NaN and infinities stay
    // non-finite and fail below.
    const double whole = std::trunc(value->toDouble());
    // 2^63 is exactly representable; every finite double below it in magnitude fits.
    constexpr double limit = 9223372036854775808.0;
    // The accepted range is [-2^63, 2^63). -2^63 itself passes and equals the smallest qint64;
    // 9.3e18 fails.
    if (!std::isfinite(whole) || whole >= limit || whole < -limit)
        failField(key, QStringLiteral("number is not a whole number in range"));
    return qint64(whole);
}

// Throws first on an absent or null key, then on a non-text.
QString requireText(const firestore::Map &map, const QString &key)
{
    const firestore::Value &value = required(map, key);
    if (!value.isString())
        failType(key, value, "String");
    return value.toString();
}

bool requireFlag(const firestore::Map &map, const QString &key)
{
    const firestore::Value &value = required(map, key);
    if (!value.isBool())
        failType(key, value, "bool");
    return value.toBool();
}

firestore::Value textValue(const std::optional<QString> &text)
{
    // An absent text is written as the default value, which is null.
    return text ? firestore::Value(*text) : firestore::Value();
}

firestore::Value textListValue(const QStringList &list)
{
    // Keeps the element order. An empty list gives an empty array, not null.
    firestore::Array array;
    array.reserve(list.size());
    for (const QString &text : list)
        array.append(text);
    return array;
}

firestore::Value textListValue(const std::optional<QStringList> &list)
{
    return list ? textListValue(*list) : firestore::Value();
}

firestore::Value timeValue(const std::optional<LocalDateTime> &dateTime)
{
    return TimestampNullableConverter::toJson(dateTime);
}

} // namespace kelvo::record_fields
