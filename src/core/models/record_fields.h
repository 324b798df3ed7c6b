#pragma once

#include "core/models/local_date_time.h"
#include "platform/firebase/firestore/value.h"

#include <QStringList>

#include <optional>

// Reading and writing the fields of the records' stored documents. The readers take a field
// that is absent or null as absent and throw RecordFormatError, naming the field, when the
// value has another type; the `require...` forms also fail on absent and null.
namespace kelvo::record_fields {

// A list whose every element is a text (an empty list passes).
bool isStringList(const firestore::Value &value);

std::optional<QString> readText(const firestore::Map &map, const QString &key);
std::optional<bool> readFlag(const firestore::Map &map, const QString &key);
std::optional<QStringList> readTextList(const firestore::Map &map, const QString &key);
std::optional<LocalDateTime> readTime(const firestore::Map &map, const QString &key);
// Any number, a fraction dropped (towards zero); a number no whole number can hold fails.
std::optional<qint64> readWholeNumber(const firestore::Map &map, const QString &key);

QString requireText(const firestore::Map &map, const QString &key);
bool requireFlag(const firestore::Map &map, const QString &key);

firestore::Value textValue(const std::optional<QString> &text);
firestore::Value textListValue(const std::optional<QStringList> &list);
firestore::Value textListValue(const QStringList &list);
firestore::Value timeValue(const std::optional<LocalDateTime> &dateTime); // a server time stamp or null

} // namespace kelvo::record_fields
