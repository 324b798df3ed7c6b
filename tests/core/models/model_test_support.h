/*
 * QTest prints a failed QCOMPARE through a toString overload found in the compared type's
 * namespace and deletes the returned char array, so each overload here formats the record as text
 * and hands back a qstrdup copy of its UTF-8 bytes.
 */
#pragma once

// Shared by the record tests: readable QCOMPARE failures.

#include "core/models/ai_task.h"
#include "core/models/local_date_time.h"
#include "core/models/patient.h"
#include "core/models/user_model.h"

#include <QTest>

namespace kelvo {
inline char *toString(const Patient &patient) { return qstrdup(patient.toString().toUtf8().constData()); }
inline char *toString(const AITask &task) { return qstrdup(task.toString().toUtf8().constData()); }
inline char *toString(const UserModel &user) { return qstrdup(user.toString().toUtf8().constData()); }
inline char *toString(const LocalDateTime &dateTime) { return qstrdup(dateTime.toIso8601().toUtf8().constData()); }
namespace firestore {
inline char *toString(const Value &value) { return qstrdup(toDebugString(value).toUtf8().constData()); }
// Reuses the Value form by wrapping the map.
inline char *toString(const Map &map) { return toString(Value(map)); }
} // namespace firestore
} // namespace kelvo

Q_DECLARE_METATYPE(kelvo::firestore::Value)
Q_DECLARE_METATYPE(kelvo::firestore::Map)
