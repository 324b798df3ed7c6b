#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>

namespace kelvo {

// The one way the system calls a cloud function. Failures are functions::FunctionsException:
// the function's own error, the time-out, a network failure, or "invalid-response" when the
// result is not a map. Its users are given one (a shared pointer); tests give them another.
class FirebaseCallableService
{
public:
    static constexpr std::chrono::seconds timeout{600};
    // Where a call goes that names no region, and where the region text "us" is sent.
    static inline const QString defaultRegion = QStringLiteral("us-central1");

    virtual ~FirebaseCallableService() = default;

    // Calls `functionName` in `region` (the practice location's region text; "us" is sent as
    // "us-central1") with `data`; yields the result map (empty when it returned nothing).
    virtual QCoro::Task<QVariantMap> call(QString functionName, QVariantMap data, QString region);
    // The same with the request body already written as JSON ({"data": …}), for requests too
    // large to build as a tree (processTaskRequestBody).
    virtual QCoro::Task<QVariantMap> callWithBody(QString functionName, QByteArray body, QString region);

    // "us" → defaultRegion; every other region text unchanged.
    static QString mapRegion(const QString &region);

private:
    static QCoro::Task<QVariantMap> callFirebase(QString functionName, QVariantMap data, QString region);
    static QCoro::Task<QVariantMap> callFirebaseWithBody(QString functionName, QByteArray body, QString region);
    static QVariantMap resultMap(const QString &functionName, const QVariant &result);
};

} // namespace kelvo
