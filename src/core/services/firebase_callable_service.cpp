/*
 * Sends cloud-function calls. The public calls map the region text; the static helpers then build
 * a callable for that function and region with the 600 s timeout. They send either the data map or
 * the prewritten JSON body and pass the result through resultMap's type check.
 */
#include "core/services/firebase_callable_service.h"

#include "platform/firebase/functions/firebase_functions.h"
#include "platform/firebase/functions/functions_exception.h"

namespace kelvo {

QString FirebaseCallableService::mapRegion(const QString &region)
{
    // Only the exact, case-sensitive text "us" is rewritten; "US" or an empty region passes
    // through unchanged.
    return region == QLatin1String("us") ? defaultRegion : region;
}

QCoro::Task<QVariantMap> FirebaseCallableService::call(QString functionName, QVariantMap data, QString region)
{
    co_return co_await callFirebase(std::move(functionName), std::move(data), mapRegion(region));
}

QCoro::Task<QVariantMap> FirebaseCallableService::callFirebase(QString functionName, QVariantMap data, QString region)
{
    const functions::HttpsCallable callable = functions::FirebaseFunctions::instanceFor(region).httpsCallable(
        functionName, functions::HttpsCallableOptions{std::chrono::duration_cast<std::chrono::milliseconds>(timeout)});
    co_return resultMap(functionName, co_await callable.call(data));
}

QCoro::Task<QVariantMap> FirebaseCallableService::callWithBody(QString functionName, QByteArray body, QString region)
{
    co_return co_await callFirebaseWithBody(std::move(functionName), std::move(body), mapRegion(region));
}

QCoro::Task<QVariantMap> FirebaseCallableService::callFirebaseWithBody(QString functionName, QByteArray body,
                                                                       QString region)
{
    const functions::HttpsCallable callable = functions::FirebaseFunctions::instanceFor(region).httpsCallable(
        functionName, functions::HttpsCallableOptions{std::chrono::duration_cast<std::chrono::milliseconds>(timeout)});
    co_return resultMap(functionName, co_await callable.callWithBody(std::move(body)));
}

QVariantMap FirebaseCallableService::resultMap(const QString &functionName, const QVariant &result)
{
    // A function that returned nothing yields an empty map, not an error. A list, string or other
    // non-map throws "invalid-response" naming the function.
    if (!result.isValid())
        return QVariantMap();
    if (result.typeId() != QMetaType::QVariantMap)
        throw functions::FunctionsException(QStringLiteral("invalid-response"),
                                            QStringLiteral("Expected a JSON object from ") + functionName);
    return result.toMap();
}

} // namespace kelvo
