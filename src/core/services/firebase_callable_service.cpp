#include "core/services/firebase_callable_service.h"

#include "platform/firebase/functions/firebase_functions.h"
#include "platform/firebase/functions/functions_exception.h"

namespace kelvo {

QString FirebaseCallableService::mapRegion(const QString &region)
{
    return region == QLatin1String("us") ? QStringLiteral("us-central1") : region;
}

QCoro::Task<QVariantMap> FirebaseCallableService::call(QString functionName, QVariantMap data, QString region)
{
    co_return co_await callFirebase(std::move(functionName), std::move(data), mapRegion(region));
}

QCoro::Task<QVariantMap> FirebaseCallableService::callFirebase(QString functionName, QVariantMap data, QString region)
{
    const functions::HttpsCallable callable = functions::FirebaseFunctions::instanceFor(region).httpsCallable(
        functionName, functions::HttpsCallableOptions{std::chrono::duration_cast<std::chrono::milliseconds>(timeout)});
    const QVariant result = co_await callable.call(data);
    if (!result.isValid())
        co_return QVariantMap();
    if (result.typeId() != QMetaType::QVariantMap)
        throw functions::FunctionsException(QStringLiteral("invalid-response"),
                                            QStringLiteral("Expected a JSON object from ") + functionName);
    co_return result.toMap();
}

} // namespace kelvo
