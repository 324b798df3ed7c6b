#pragma once

#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>

namespace kelvo {

// The one way the system calls a cloud function. Failures are functions::FunctionsException:
// the function's own error, the time-out, a network failure, or "invalid-response" when the
// result is not a map.
class FirebaseCallableService
{
public:
    static constexpr std::chrono::seconds timeout{600};

    // Calls `functionName` in `region` (the practice location's region text; "us" is sent as
    // "us-central1") with `data`; yields the result map (empty when it returned nothing).
    static QCoro::Task<QVariantMap> call(QString functionName, QVariantMap data, QString region);
    // The same with the request body already written as JSON ({"data": …}), for requests too
    // large to build as a tree (processTaskRequestBody).
    static QCoro::Task<QVariantMap> callWithBody(QString functionName, QByteArray body, QString region);

    // "us" → "us-central1"; every other region text unchanged.
    static QString mapRegion(const QString &region);

private:
    static QCoro::Task<QVariantMap> callFirebase(QString functionName, QVariantMap data, QString region);
    static QCoro::Task<QVariantMap> callFirebaseWithBody(QString functionName, QByteArray body, QString region);
    static QVariantMap resultMap(const QString &functionName, const QVariant &result);
};

} // namespace kelvo
