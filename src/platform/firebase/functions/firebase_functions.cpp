#include "platform/firebase/functions/firebase_functions.h"

#include "platform/firebase/auth/firebase_auth.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/functions/functions_exception.h"
#include "platform/net/http_exchange.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

namespace kelvo::functions {

std::optional<QString> codeForErrorStatus(const QString &status)
{
    static const QHash<QString, QString> codes{
        {QStringLiteral("OK"), QStringLiteral("ok")},
        {QStringLiteral("CANCELLED"), QStringLiteral("cancelled")},
        {QStringLiteral("UNKNOWN"), QStringLiteral("unknown")},
        {QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("invalid-argument")},
        {QStringLiteral("DEADLINE_EXCEEDED"), QStringLiteral("deadline-exceeded")},
        {QStringLiteral("NOT_FOUND"), QStringLiteral("not-found")},
        {QStringLiteral("ALREADY_EXISTS"), QStringLiteral("already-exists")},
        {QStringLiteral("PERMISSION_DENIED"), QStringLiteral("permission-denied")},
        {QStringLiteral("UNAUTHENTICATED"), QStringLiteral("unauthenticated")},
        {QStringLiteral("RESOURCE_EXHAUSTED"), QStringLiteral("resource-exhausted")},
        {QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("failed-precondition")},
        {QStringLiteral("ABORTED"), QStringLiteral("aborted")},
        {QStringLiteral("OUT_OF_RANGE"), QStringLiteral("out-of-range")},
        {QStringLiteral("UNIMPLEMENTED"), QStringLiteral("unimplemented")},
        {QStringLiteral("INTERNAL"), QStringLiteral("internal")},
        {QStringLiteral("UNAVAILABLE"), QStringLiteral("unavailable")},
        {QStringLiteral("DATA_LOSS"), QStringLiteral("data-loss")},
    };
    const auto it = codes.constFind(status);
    if (it == codes.constEnd())
        return std::nullopt;
    return *it;
}

QString codeForHttpStatus(int httpStatus)
{
    if (httpStatus >= 200 && httpStatus < 300)
        return QStringLiteral("ok");
    switch (httpStatus) {
    case 400: return QStringLiteral("invalid-argument");
    case 401: return QStringLiteral("unauthenticated");
    case 403: return QStringLiteral("permission-denied");
    case 404: return QStringLiteral("not-found");
    case 409: return QStringLiteral("aborted");
    case 429: return QStringLiteral("resource-exhausted");
    case 499: return QStringLiteral("cancelled");
    case 500: return QStringLiteral("internal");
    case 501: return QStringLiteral("unimplemented");
    case 503: return QStringLiteral("unavailable");
    case 504: return QStringLiteral("deadline-exceeded");
    default: return QStringLiteral("unknown");
    }
}

FirebaseFunctions::FirebaseFunctions(FirebaseOptions options, QString region, IdTokenSource idTokens,
                                     QNetworkAccessManager *network)
    : m_options(std::move(options))
    , m_region(std::move(region))
    , m_idTokens(std::move(idTokens))
    , m_network(network ? network : &sharedNetworkAccessManager())
{
}

FirebaseFunctions FirebaseFunctions::instanceFor(const QString &region)
{
    FirebaseApp &app = FirebaseApp::instance();
    auth::FirebaseAuth *auth = &app.auth();
    return FirebaseFunctions(app.options(), region, [auth] { return auth->getIdToken(); });
}

QUrl FirebaseFunctions::urlOf(const QString &name) const
{
    return m_options.callableFunctionUrl(m_region, name);
}

HttpsCallable FirebaseFunctions::httpsCallable(const QString &name, HttpsCallableOptions options) const
{
    return HttpsCallable(*this, name, options);
}

HttpsCallable::HttpsCallable(FirebaseFunctions functions, QString name, HttpsCallableOptions options)
    : m_functions(std::move(functions))
    , m_name(std::move(name))
    , m_options(options)
{
}

namespace {

// The token for the Authorization header, or none. A token that cannot be renewed leaves the
// call without one: the function then answers for itself (unauthenticated when it needs a user).
QCoro::Task<std::optional<QString>> callerIdToken(IdTokenSource idTokens)
{
    if (!idTokens)
        co_return std::nullopt;
    try {
        co_return co_await idTokens();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QNetworkRequest callRequest(const QUrl &url, const std::optional<QString> &idToken)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (idToken && !idToken->isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + idToken->toUtf8());
    return request;
}

// The callable protocol's answer: the result, or the error it stands for.
QVariant readAnswer(const QString &name, const HttpExchangeResult &result)
{
    if (result.timedOut)
        throw FunctionsException(QStringLiteral("deadline-exceeded"), QStringLiteral("The call of %1 timed out.").arg(name));
    if (!result.answered())
        throw FunctionsException(QStringLiteral("unavailable"),
                                 QStringLiteral("Could not reach %1: %2").arg(name, result.networkErrorText));

    const QJsonDocument document = QJsonDocument::fromJson(result.body);
    const QJsonObject answer = document.object();
    QString code = codeForHttpStatus(result.status);
    const QJsonValue error = answer.value(QStringLiteral("error"));
    if (error.isObject()) {
        const QJsonObject errorObject = error.toObject();
        const QString status = errorObject.value(QStringLiteral("status")).toString();
        QString message = errorObject.value(QStringLiteral("message")).toString();
        if (const auto known = codeForErrorStatus(status)) {
            code = *known;
        } else {
            message = QStringLiteral("%1 answered with the unknown error status \"%2\"%3")
                          .arg(name, status, message.isEmpty() ? QString() : QStringLiteral(": ") + message);
            code = QStringLiteral("internal");
        }
        if (code != QLatin1String("ok"))
            throw FunctionsException(code, message.isEmpty() ? code : message,
                                     errorObject.value(QStringLiteral("details")).toVariant());
    } else if (code != QLatin1String("ok")) {
        throw FunctionsException(code, QStringLiteral("%1 answered with HTTP %2.").arg(name).arg(result.status));
    }

    if (!document.isObject())
        throw FunctionsException(QStringLiteral("internal"), QStringLiteral("The answer of %1 is not a JSON object.").arg(name));
    QJsonValue value = answer.value(QStringLiteral("result"));
    if (value.isUndefined())
        value = answer.value(QStringLiteral("data"));
    if (value.isUndefined() || value.isNull())
        return QVariant();
    return value.toVariant();
}

} // namespace

QCoro::Task<QVariant> HttpsCallable::call(QVariant data) const
{
    return callWithBody(QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonValue::fromVariant(data)}})
                            .toJson(QJsonDocument::Compact));
}

QCoro::Task<QVariant> HttpsCallable::callWithBody(QByteArray body) const
{
    // Copies: the caller may drop this callable while the call runs.
    const FirebaseFunctions functions = m_functions;
    const QString name = m_name;
    const std::chrono::milliseconds timeout = m_options.timeout;
    const std::optional<QString> idToken = co_await callerIdToken(functions.m_idTokens);
    const HttpExchangeResult result = co_await httpPost(*functions.m_network, callRequest(functions.urlOf(name), idToken), body,
                                                        timeout);
    co_return readAnswer(name, result);
}

} // namespace kelvo::functions
