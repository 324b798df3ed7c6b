#pragma once

#include "platform/config/build_settings.h"

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace kelvo::functions {

// Supplies the signed-in user's ID token for the Authorization header, or none.
using IdTokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

struct HttpsCallableOptions
{
    std::chrono::milliseconds timeout{std::chrono::seconds(70)};
};

class HttpsCallable;

// Cloud Functions of one region, called with the callable protocol over HTTP(S):
// POST {"data": …} → {"result": …} or {"error": {"status", "message", "details"}}.
class FirebaseFunctions
{
public:
    FirebaseFunctions(FirebaseOptions options, QString region, IdTokenSource idTokens,
                      QNetworkAccessManager *network = nullptr);

    // The functions of the default Firebase app in `region`, sending its user's ID token.
    static FirebaseFunctions instanceFor(const QString &region);

    const QString &region() const { return m_region; }
    QUrl urlOf(const QString &name) const;
    HttpsCallable httpsCallable(const QString &name, HttpsCallableOptions options = {}) const;

private:
    friend class HttpsCallable;
    FirebaseOptions m_options;
    QString m_region;
    IdTokenSource m_idTokens;
    QNetworkAccessManager *m_network;
};

class HttpsCallable
{
public:
    // Sends `data` (a JSON-like value: maps, lists, texts, numbers, booleans, null) and yields
    // the function's result (an invalid QVariant when it returned nothing or null). Throws
    // FunctionsException for the function's error, an unreadable answer, the time-out or a
    // network failure.
    QCoro::Task<QVariant> call(QVariant data) const;
    // The same with the request body already written: the JSON object {"data": …}. For large
    // requests, which are then not held a second time as a JSON tree.
    QCoro::Task<QVariant> callWithBody(QByteArray body) const;

private:
    friend class FirebaseFunctions;
    HttpsCallable(FirebaseFunctions functions, QString name, HttpsCallableOptions options);

    FirebaseFunctions m_functions;
    QString m_name;
    HttpsCallableOptions m_options;
};

// The client code of a callable error status ("NOT_FOUND" → "not-found"); none when the
// status is not one of the protocol's.
std::optional<QString> codeForErrorStatus(const QString &status);
// The client code for an HTTP status answered without an error object.
QString codeForHttpStatus(int httpStatus);

} // namespace kelvo::functions
