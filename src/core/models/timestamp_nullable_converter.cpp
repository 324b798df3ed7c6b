/*
 * Converts between time stamps and LocalDateTime through microseconds since the epoch. fromJson
 * and toJson wrap fromTimestamp and toTimestamp with null handling.
 */
#include "core/models/timestamp_nullable_converter.h"

#include "core/models/record_format_error.h"

namespace kelvo {

std::optional<LocalDateTime> TimestampNullableConverter::fromJson(const firestore::Value &value)
{
    if (value.isNull())
        return std::nullopt;
    if (!value.isTimestamp())
        throw RecordFormatError(QStringLiteral("%1 is not a Timestamp").arg(value.typeName()));
    // The range check lives in fromTimestamp, so both paths throw the same error.
    return fromTimestamp(value.toTimestamp());
}

firestore::Value TimestampNullableConverter::toJson(const std::optional<LocalDateTime> &dateTime)
{
    // Absent is written as the default value, which is null.
    if (!dateTime)
        return firestore::Value();
    return toTimestamp(*dateTime);
}

LocalDateTime TimestampNullableConverter::fromTimestamp(const firestore::Timestamp &timestamp)
{
    if (!timestamp.isValid())
        throw RecordFormatError(QStringLiteral("Timestamp out of range"));
    return LocalDateTime::fromMicrosecondsSinceEpoch(timestamp.toMicroseconds());
}

firestore::Timestamp TimestampNullableConverter::toTimestamp(const LocalDateTime &dateTime)
{
    return firestore::Timestamp::fromMicroseconds(dateTime.microsecondsSinceEpoch());
}

} // namespace kelvo
