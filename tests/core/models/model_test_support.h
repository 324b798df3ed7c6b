#pragma once

// Shared by the record tests: a clock that stands still, and readable QCOMPARE failures.

#include "core/models/ai_task.h"
#include "core/models/local_date_time.h"
#include "core/models/patient.h"
#include "core/models/user_model.h"
#include "platform/async/clock.h"

#include <QTest>

// The clock reads a fixed instant while the object lives.
class FixedClock final : public kelvo::Clock
{
public:
    explicit FixedClock(const QDateTime &now) : m_now(now) { Clock::setInstance(this); }
    ~FixedClock() override { Clock::setInstance(nullptr); }

    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds) override { co_return; }
    void singleShot(std::chrono::milliseconds, QObject *, std::function<void()> callback) override { callback(); }

private:
    QDateTime m_now;
};

namespace kelvo {
inline char *toString(const Patient &patient) { return qstrdup(patient.toString().toUtf8().constData()); }
inline char *toString(const AITask &task) { return qstrdup(task.toString().toUtf8().constData()); }
inline char *toString(const UserModel &user) { return qstrdup(user.toString().toUtf8().constData()); }
inline char *toString(const LocalDateTime &dateTime) { return qstrdup(dateTime.toIso8601().toUtf8().constData()); }
namespace firestore {
inline char *toString(const Value &value) { return qstrdup(toDebugString(value).toUtf8().constData()); }
inline char *toString(const Map &map) { return toString(Value(map)); }
} // namespace firestore
} // namespace kelvo

Q_DECLARE_METATYPE(kelvo::firestore::Value)
Q_DECLARE_METATYPE(kelvo::firestore::Map)
