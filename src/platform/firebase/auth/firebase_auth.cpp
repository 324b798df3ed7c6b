/*
 * Signs users in to Firebase Authentication over its REST services and keeps the session's tokens
 * fresh. signInWithCredential exchanges a provider credential for an ID token and a refresh token,
 * replaces any earlier Session and schedules a renewal a margin before the ID token expires.
 * refreshIdToken performs that renewal, getIdToken triggers it on demand, and signOut or a
 * session-ending failure drops the session. Every session change advances m_sessionSerial, so an
 * answer that arrives after its session has gone is ignored, and m_refreshInFlight lets concurrent
 * callers share one renewal. Listeners hear of sign-in and sign-out through authStateChanged and
 * of new tokens through idTokenChanged.
 */
#include "platform/firebase/auth/firebase_auth.h"

#include "platform/async/clock.h"
#include "platform/async/one_shot_event.h"
#include "platform/firebase/auth/auth_exception.h"
#include "platform/firebase/firebase_app.h"
#include "platform/net/http_exchange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QUrlQuery>

namespace kelvo::auth {

// Exists only while signed in: a null m_session means signed out throughout this class, and
// expiresAt is set from the Clock whenever tokens are applied.
struct FirebaseAuth::Session
{
    User user;
    QString idToken;
    QString refreshToken;
    QDateTime expiresAt;
};

namespace {

// The Identity Toolkit's error messages ("INVALID_IDP_RESPONSE : detail") as client codes.
QString codeForServerMessage(const QString &message)
{
    // The key is the text before the first space, then before any colon: "INVALID_IDP_RESPONSE :
    // detail" gives "INVALID_IDP_RESPONSE", and "TOKEN_EXPIRED: x" gives "TOKEN_EXPIRED".
    const QString key = message.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0);
    static const QHash<QString, QString> codes{
        {QStringLiteral("INVALID_IDP_RESPONSE"), QStringLiteral("invalid-credential")},
        {QStringLiteral("INVALID_ID_TOKEN"), QStringLiteral("invalid-user-token")},
        {QStringLiteral("USER_DISABLED"), QStringLiteral("user-disabled")},
        {QStringLiteral("USER_NOT_FOUND"), QStringLiteral("user-not-found")},
        {QStringLiteral("OPERATION_NOT_ALLOWED"), QStringLiteral("operation-not-allowed")},
        {QStringLiteral("INVALID_API_KEY"), QStringLiteral("invalid-api-key")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("user-token-expired")},
        {QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("invalid-refresh-token")},
        {QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"), QStringLiteral("too-many-requests")},
        {QStringLiteral("FEDERATED_USER_ID_ALREADY_LINKED"), QStringLiteral("credential-already-in-use")},
    };
    // A wrong key, and a missing or empty one, are answered in sentences of their own.
    if (message.startsWith(QLatin1String("API key not valid"))
        || message.startsWith(QLatin1String("The request is missing a valid API key")))
        return QStringLiteral("invalid-api-key");
    // Any key not in the table becomes "internal-error".
    return codes.value(key, QStringLiteral("internal-error"));
}

// The JSON object of a successful answer; throws AuthException for every failure.
QJsonObject answerObject(const HttpExchangeResult &result)
{
    // A result with no HTTP answer is reported as network-request-failed before the body is looked
    // at.
    if (!result.answered())
        throw AuthException(QStringLiteral("network-request-failed"),
                            QStringLiteral("A network error (such as timeout, interrupted connection or unreachable host) has occurred."));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(result.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw AuthException(QStringLiteral("internal-error"),
                            QStringLiteral("The authentication service answered with HTTP %1 and no JSON object.").arg(result.status));
    const QJsonObject object = document.object();
    const QJsonValue error = object.value(QStringLiteral("error"));
    // An error object fails the call even with a 2xx status, and a status of 300 or more fails it
    // even without one. A 503 with body {} gets the message "HTTP 503", whose key "HTTP" maps to
    // internal-error.
    if (error.isObject() || result.status >= 300) {
        const QString message = error.toObject().value(QStringLiteral("message")).toString(QStringLiteral("HTTP %1").arg(result.status));
        throw AuthException(codeForServerMessage(message), message);
    }
    // Some answers report failure in a top-level errorMessage field instead of an error object;
    // the field's presence alone fails the call.
    if (object.contains(QStringLiteral("errorMessage"))) {
        const QString message = object.value(QStringLiteral("errorMessage")).toString();
        throw AuthException(codeForServerMessage(message), message);
    }
    return object;
}

qint64 expiresInSeconds(const QJsonValue &value)
{
    // The services send the lifetime as a decimal text ("3600"); accept a number as well.
    const qint64 seconds = value.isString() ? value.toString().toLongLong() : value.toInteger();
    return seconds > 0 ? seconds : 3600;
}

QNetworkRequest serviceRequest(const QUrl &base, const QString &method, const QString &apiKey, const QByteArray &contentType)
{
    // Appended as text: "accounts:signInWithIdp" would read as a scheme on its own.
    QUrl url(base.toString() + method);
    QUrlQuery query;
    // The API key goes with every service call as the "key" query parameter.
    query.addQueryItem(QStringLiteral("key"), apiKey);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return request;
}

} // namespace

AuthStateSubscription::AuthStateSubscription(QMetaObject::Connection connection)
    : m_connection(std::move(connection))
{
}

// The moved-from subscription keeps an empty connection, so its destructor disconnects nothing.
AuthStateSubscription::AuthStateSubscription(AuthStateSubscription &&other) noexcept
    : m_connection(std::exchange(other.m_connection, {}))
{
}

AuthStateSubscription &AuthStateSubscription::operator=(AuthStateSubscription &&other) noexcept
{
    // Ends this subscription's own listener before taking the other's connection; assigning an
    // object to itself does nothing.
    if (this != &other) {
        cancel();
        m_connection = std::exchange(other.m_connection, {});
    }
    return *this;
}

AuthStateSubscription::~AuthStateSubscription()
{
    cancel();
}

void AuthStateSubscription::cancel()
{
    // Disconnecting an empty connection has no effect, so cancel can run more than once, as it
    // does when the destructor follows a manual cancel.
    QObject::disconnect(m_connection);
    m_connection = {};
}

// A null network means the shared access manager is used.
FirebaseAuth::FirebaseAuth(FirebaseOptions options, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_network(network ? network : &sharedNetworkAccessManager())
{
}

FirebaseAuth::~FirebaseAuth() = default;

FirebaseAuth &FirebaseAuth::instance()
{
    return FirebaseApp::instance().auth();
}

std::optional<User> FirebaseAuth::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

QDateTime FirebaseAuth::idTokenExpiresAt() const
{
    return m_session ? m_session->expiresAt : QDateTime();
}

QCoro::Task<UserCredential> FirebaseAuth::signInWithCredential(AuthCredential credential)
{
    // The provider tokens are form-encoded into postBody, and the access token is added only when
    // it is present.
    QList<std::pair<QString, QString>> postBody{{QStringLiteral("id_token"), credential.idToken},
                                                {QStringLiteral("providerId"), credential.providerId}};
    if (!credential.accessToken.isEmpty())
        postBody.append({QStringLiteral("access_token"), credential.accessToken});
    const QJsonObject body{
        {QStringLiteral("postBody"), QString::fromLatin1(formEncode(postBody))},
        {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
        {QStringLiteral("returnIdpCredential"), true},
        {QStringLiteral("returnSecureToken"), true},
    };
    const QNetworkRequest request = serviceRequest(m_options.identityToolkitBaseUrl(), QStringLiteral("accounts:signInWithIdp"),
                                                   m_options.apiKey, "application/json");
    const HttpExchangeResult result = co_await httpPost(*m_network, request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    const QJsonObject answer = answerObject(result);

    const QString idToken = answer.value(QStringLiteral("idToken")).toString();
    const QString refreshToken = answer.value(QStringLiteral("refreshToken")).toString();
    const QString uid = answer.value(QStringLiteral("localId")).toString();
    // All three values are needed to form a session; throwing here leaves any existing session
    // untouched, because it is only replaced below.
    if (idToken.isEmpty() || refreshToken.isEmpty() || uid.isEmpty())
        throw AuthException(QStringLiteral("internal-error"), QStringLiteral("The sign-in answer lacks the user or its tokens."));

    UserCredential userCredential;
    userCredential.user.uid = uid;
    userCredential.user.email = answer.value(QStringLiteral("email")).toString();
    userCredential.user.displayName = answer.value(QStringLiteral("displayName")).toString();
    userCredential.user.photoURL = answer.value(QStringLiteral("photoUrl")).toString();
    // When the answer names no provider, the credential's own provider id is used.
    userCredential.user.providerId = answer.value(QStringLiteral("providerId")).toString(credential.providerId);

    AdditionalUserInfo info;
    info.providerId = userCredential.user.providerId;
    info.isNewUser = answer.value(QStringLiteral("isNewUser")).toBool(false);
    // rawUserInfo is JSON nested inside a text value; when it does not parse to an object, the
    // profile is not filled.
    const QJsonDocument rawUserInfo = QJsonDocument::fromJson(answer.value(QStringLiteral("rawUserInfo")).toString().toUtf8());
    if (rawUserInfo.isObject())
        info.profile = rawUserInfo.object().toVariantMap();
    userCredential.additionalUserInfo = info;

    // The returned credential starts from the caller's and takes whichever provider tokens the
    // service sends back.
    userCredential.credential = credential;
    if (answer.contains(QStringLiteral("oauthIdToken")))
        userCredential.credential.idToken = answer.value(QStringLiteral("oauthIdToken")).toString();
    if (answer.contains(QStringLiteral("oauthAccessToken")))
        userCredential.credential.accessToken = answer.value(QStringLiteral("oauthAccessToken")).toString();

    // endSession drops the old session and its refresh timer and advances the serial, so a refresh
    // still waiting on an answer for that session finishes without applying tokens.
    endSession();
    m_session = std::make_unique<Session>();
    m_session->user = userCredential.user;
    ++m_sessionSerial;
    // applyTokens sets the expiry, schedules the next refresh and emits idTokenChanged before
    // authStateChanged goes out.
    applyTokens(idToken, refreshToken, expiresInSeconds(answer.value(QStringLiteral("expiresIn"))));
    Q_EMIT authStateChanged(userCredential.user);
    co_return userCredential;
}

QCoro::Task<> FirebaseAuth::signOut()
{
    // Signals go out only when a session actually ended, so signing out twice notifies listeners
    // once.
    const bool wasSignedIn = bool(m_session);
    endSession();
    if (wasSignedIn) {
        Q_EMIT idTokenChanged();
        Q_EMIT authStateChanged(std::nullopt);
    }
    co_return;
}

void FirebaseAuth::endSession()
{
    m_session.reset();
    ++m_sessionSerial;
    m_refreshTimerContext.reset();
}

bool FirebaseAuth::refreshDue() const
{
    // The refresh is due once now reaches expiresAt minus refreshMargin: a token that lives 3600 s
    // with a margin of m s is due after 3600 − m s.
    return m_session && Clock::instance().now() >= m_session->expiresAt.addSecs(-std::chrono::seconds(refreshMargin).count());
}

QCoro::Task<std::optional<QString>> FirebaseAuth::getIdToken(bool forceRefresh)
{
    if (!m_session)
        co_return std::nullopt;
    // A failed refresh throws its AuthException on to the caller.
    if (forceRefresh || refreshDue())
        co_await refreshIdToken();
    // Checked again because the user may have been signed out while the refresh was awaited.
    if (!m_session)
        co_return std::nullopt;
    // A value of the exact result type: QCoro 0.8 moves from an lvalue of another type.
    co_return std::optional<QString>(m_session->idToken);
}

QCoro::Task<> FirebaseAuth::refreshIdToken()
{
    if (m_refreshInFlight) {
        // One renewal at a time: the others wait for it and read its outcome.
        QPointer<OneShotEvent> inFlight = m_refreshInFlight;
        co_await inFlight->wait();
        co_return;
    }
    if (!m_session)
        co_return;

    // The event is parented to this object; finish wakes the waiters and schedules its deletion on
    // each of the three exits below.
    auto *done = new OneShotEvent(this);
    m_refreshInFlight = done;
    // The serial is taken before the request, so the answer can be matched to the session that
    // asked for it.
    const quint64 serial = m_sessionSerial;
    const QNetworkRequest request = serviceRequest(m_options.secureTokenBaseUrl(), QStringLiteral("token"), m_options.apiKey,
                                                   "application/x-www-form-urlencoded");
    const QByteArray body = formEncode({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                        {QStringLiteral("refresh_token"), m_session->refreshToken}});
    const HttpExchangeResult result = co_await httpPost(*m_network, request, body);

    const auto finish = [done] {
        done->fire();
        done->deleteLater();
    };
    if (serial != m_sessionSerial) {
        // Signed out or in again meanwhile: this answer belongs to a session that is gone.
        finish();
        co_return;
    }
    try {
        const QJsonObject answer = answerObject(result);
        const QString idToken = answer.value(QStringLiteral("id_token")).toString();
        const QString refreshToken = answer.value(QStringLiteral("refresh_token")).toString();
        if (idToken.isEmpty())
            throw AuthException(QStringLiteral("internal-error"), QStringLiteral("The token answer lacks the ID token."));
        // When the answer carries no new refresh token, the current one is kept.
        applyTokens(idToken, refreshToken.isEmpty() ? m_session->refreshToken : refreshToken,
                    expiresInSeconds(answer.value(QStringLiteral("expires_in"))));
    } catch (const AuthException &error) {
        // These codes mean the refresh token can no longer be used, so the session is dropped and
        // listeners hear of the sign-out; other failures, such as network ones, keep the session.
        static const QStringList sessionEnding{QStringLiteral("user-token-expired"), QStringLiteral("user-disabled"),
                                               QStringLiteral("user-not-found"), QStringLiteral("invalid-refresh-token")};
        if (sessionEnding.contains(error.code())) {
            endSession();
            Q_EMIT idTokenChanged();
            Q_EMIT authStateChanged(std::nullopt);
        }
        finish();
        // Rethrown after the waiters are woken, so only the caller that started the renewal sees
        // the error; the waiters simply return.
        throw;
    }
    finish();
}

void FirebaseAuth::applyTokens(const QString &idToken, const QString &refreshToken, qint64 expiresInSeconds)
{
    m_session->idToken = idToken;
    m_session->refreshToken = refreshToken;
    m_session->expiresAt = Clock::instance().now().addSecs(expiresInSeconds);
    // The delay is the remaining lifetime minus the margin, floored at zero: a lifetime of 3600 s
    // with a margin of m s gives (3600 − m) × 1000 ms, and a lifetime shorter than the margin
    // refreshes at once.
    const qint64 untilDue = Clock::instance().now().msecsTo(m_session->expiresAt)
                          - std::chrono::milliseconds(refreshMargin).count();
    scheduleRefresh(std::chrono::milliseconds(std::max<qint64>(0, untilDue)));
    Q_EMIT idTokenChanged();
}

void FirebaseAuth::scheduleRefresh(std::chrono::milliseconds delay)
{
    // The callback is tied to a fresh context object; replacing that object here, or resetting it
    // in endSession, leaves only the latest schedule's context alive.
    m_refreshTimerContext = std::make_unique<QObject>();
    Clock::instance().singleShot(delay, m_refreshTimerContext.get(), [this] { runScheduledRefresh(); });
}

void FirebaseAuth::runScheduledRefresh()
{
    // The coroutine keeps a QPointer to this object and is not awaited. After a failure that
    // leaves the session in place, it tries again after refreshRetryDelay; a session-ending
    // failure has already cleared m_session, so nothing is rescheduled.
    [](QPointer<FirebaseAuth> self) -> QCoro::Task<> {
        try {
            co_await self->refreshIdToken();
        } catch (const AuthException &) {
            // Still signed in (no network, for instance): try again a little later.
            if (self && self->m_session)
                self->scheduleRefresh(refreshRetryDelay);
        }
    }(this);
}

AuthStateSubscription FirebaseAuth::listenAuthState(AuthStateListener listener)
{
    // The listener is called at once with the current user, then on each authStateChanged until
    // the subscription ends; because this object is the connection's context, the connection also
    // ends when it is destroyed.
    listener(currentUser());
    return AuthStateSubscription(connect(this, &FirebaseAuth::authStateChanged, this, std::move(listener)));
}

} // namespace kelvo::auth
