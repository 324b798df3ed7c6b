#pragma once

#include "core/models/local_date_time.h"
#include "platform/firebase/firestore/value.h"

#include <optional>

namespace kelvo {

// Converts between the database's server time stamps and local date-times of the same
// instant, at microsecond precision. Null stays absent and absent becomes null.
class TimestampNullableConverter
{
public:
    // Null gives absent; a time stamp gives its instant. Any other value, or a time stamp
    // outside the database's range, throws RecordFormatError.
    static std::optional<LocalDateTime> fromJson(const firestore::Value &value);
    static firestore::Value toJson(const std::optional<LocalDateTime> &dateTime);

    static LocalDateTime fromTimestamp(const firestore::Timestamp &timestamp); // throws when !isValid()
    static firestore::Timestamp toTimestamp(const LocalDateTime &dateTime);
};

} // namespace kelvo
