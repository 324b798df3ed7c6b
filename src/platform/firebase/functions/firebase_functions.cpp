/*
 * Calls HTTPS callable Cloud Functions with an HTTP POST. FirebaseFunctions holds the app options,
 * the region, an ID-token source and a network manager; httpsCallable copies it into an
 * HttpsCallable bound to one function name. A call wraps the data as {"data": …}, fetches a token,
 * posts to the function's URL with the time-out and passes the reply to readAnswer. readAnswer
 * yields the result as a QVariant or throws a FunctionsException whose code comes from the error
 * object's status, or else from the HTTP status.
 */
#include "platform/firebase/functions/firebase_functions.h"

#include "platform/firebase/auth/firebase_auth.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/functions/functions_exception.h"
#include "platform/firebase/status_code.h"
#include "platform/net/http_exchange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

namespace kelvo::functions {

// An unknown protocol name yields none, so the caller can report the raw status text.
std::optional<QString> codeForErrorStatus(const QString &status)
{
    const std::optional<StatusCode> code = statusCodeFromProtocolName(status);
    return code ? std::optional<QString>(statusCodeName(*code)) : std::nullopt;
}

// Any 2xx status is ok; a status without a case, such as 502, falls to "unknown".
QString codeForHttpStatus(int httpStatus)
{
    if (httpStatus >= 200 && httpStatus < 300)
        return statusCodeName(StatusCode::Ok);
    switch (httpStatus) {
    case 400: return statusCodeName(StatusCode::InvalidArgument);
    case 401: return statusCodeName(StatusCode::Unauthenticated);
    case 403: return statusCodeName(StatusCode::PermissionDenied);
    case 404: return statusCodeName(StatusCode::NotFound);
    case 409: return statusCodeName(StatusCode::Aborted);
    case 429: return statusCodeName(StatusCode::ResourceExhausted);
    case 499: return statusCodeName(StatusCode::Cancelled);
    case 500: return statusCodeName(StatusCode::Internal);
    case 501: return statusCodeName(StatusCode::Unimplemented);
    case 503: return statusCodeName(StatusCode::Unavailable);
    case 504: return statusCodeName(StatusCode::DeadlineExceeded);
    default: return statusCodeName(StatusCode::Unknown);
    }
}

// A null network means the process-wide shared manager; the pointer is not owned.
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
    // The lambda holds a raw pointer to the app's auth, so each call asks for a token when it runs
    // rather than when the object is made.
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
    // An empty source means the call goes out without a token.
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
    // An empty token is treated like none, so a bare "Bearer " header is never sent.
    if (idToken && !idToken->isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + idToken->toUtf8());
    return request;
}

// The callable protocol's answer: the result, or the error it stands for.
QVariant readAnswer(const QString &name, const HttpExchangeResult &result)
{
    // A time-out is checked before the missing answer, and both are checked before the body is
    // read.
    if (result.timedOut)
        throw FunctionsException(statusCodeName(StatusCode::DeadlineExceeded), QStringLiteral("The call of %1 timed out.").arg(name));
    if (!result.answered())
        throw FunctionsException(statusCodeName(StatusCode::Unavailable),
                                 QStringLiteral("Could not reach %1: %2").arg(name, result.networkErrorText));

    // An unparsable body gives an empty object, so the HTTP status decides the outcome; a 2xx
    // answer with such a body ends at the isObject check below.
    const QJsonDocument document = QJsonDocument::fromJson(result.body);
    const QJsonObject answer = document.object();
    QString code = codeForHttpStatus(result.status);
    const QJsonValue error = answer.value(QStringLiteral("error"));
    if (error.isObject()) {
        const QJsonObject errorObject = error.toObject();
        const QString status = errorObject.value(QStringLiteral("status")).toString();
        QString message = errorObject.value(QStringLiteral("message")).toString();
        // A known status in the error object overrides the HTTP status: HTTP 400 with status
        // "NOT_FOUND" throws "not-found".
        if (const auto known = codeForErrorStatus(status)) {
            code = *known;
        } else {
            message = QStringLiteral("%1 answered with the unknown error status \"%2\"%3")
                          .arg(name, status, message.isEmpty() ? QString() : QStringLiteral(": ") + message);
            code = statusCodeName(StatusCode::Internal);
        }
        // An error object whose status is "OK" is not thrown, and its result is read as usual; an
        // empty message falls back to the code itself.
        if (code != QLatin1String("ok"))
            throw FunctionsException(code, message.isEmpty() ? code : message,
                                     errorObject.value(QStringLiteral("details")).toVariant());
    } else if (code != QLatin1String("ok")) {
        // Without an error object, a non-2xx answer throws by its HTTP status, e.g. 503 gives
        // "unavailable" with the text "<name> answered with HTTP 503.".
        throw FunctionsException(code, QStringLiteral("%1 answered with HTTP %2.").arg(name).arg(result.status));
    }

    if (!document.isObject())
        throw FunctionsException(statusCodeName(StatusCode::Internal), QStringLiteral("The answer of %1 is not a JSON object.").arg(name));
    // "result" is read first, with "data" as the fallback key.
    QJsonValue value = answer.value(QStringLiteral("result"));
    if (value.isUndefined())
        value = answer.value(QStringLiteral("data"));
    // A missing or null result yields an invalid QVariant.
    if (value.isUndefined() || value.isNull())
        return QVariant();
    return value.toVariant();
}

} // namespace

QCoro::Task<QVariant> HttpsCallable::call(QVariant data) const
{
    // The variant is converted through QJsonValue::fromVariant and written compactly, then sent
    // like any prepared body.
    return callWithBody(QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonValue::fromVariant(data)}})
                            .toJson(QJsonDocument::Compact));
}

QCoro::Task<QVariant> HttpsCallable::callWithBody(QByteArray body) const
{
    // Copies: the caller may drop this callable while the call runs.
    const FirebaseFunctions functions = m_functions;
    const QString name = m_name;
    const std::chrono::milliseconds timeout = m_options.timeout;
    // The token is fetched for each call; a failed renewal sends the call without a token.
    const std::optional<QString> idToken = co_await callerIdToken(functions.m_idTokens);
    // The time-out is applied to the whole POST by httpPost.
    const HttpExchangeResult result = co_await httpPost(*functions.m_network, callRequest(functions.urlOf(name), idToken), body,
                                                        timeout);
    co_return readAnswer(name, result);
}

} // namespace kelvo::functions
