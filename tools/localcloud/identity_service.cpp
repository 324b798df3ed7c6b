/*
 * Runs a local version of the Identity Toolkit and secure-token endpoints and keeps a ledger of
 * every token it issues. issueProviderIdToken mints a provider ID token for the configured
 * physician and stores its claims. signInWithIdp accepts only such stored tokens, creates or
 * refreshes a LocalUser keyed by provider subject, opens a refresh-token session and mints a
 * Firebase ID token. The token route trades a known refresh token for a new ID token.
 * verifyIdToken accepts only ID tokens in the issued set that have not expired. All state lives in
 * in-memory hashes, and the methods here only ever add entries.
 */
#include "identity_service.h"

#include "http_replies.h"

#include "platform/firebase/auth/jwt.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace kelvo::localcloud {

// The uid is a pure function of the subject, so it is the same on every run and for every caller.
// The 32-byte SHA-256 digest becomes 43 base64url characters without padding, and the first 28 of
// them are kept.
QString localUid(const QString &providerSubject)
{
    const QByteArray digest = QCryptographicHash::hash(providerSubject.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).left(28));
}

namespace {

using Status = QHttpServerResponse::StatusCode;

// signInWithIdp accepts exactly these provider ids, compared as whole strings; any other
// providerId, including an empty one, gets OPERATION_NOT_ALLOWED.
const QString allowedProviders[] = {QStringLiteral("google.com"), QStringLiteral("apple.com")};

// Issuing and checking both use this Unix-seconds clock, so "exp <= now" compares like with like.
qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString formValue(const QUrlQuery &form, const QString &key)
{
    // Fully decoded, so a percent-encoded token or id comes back exactly as the client encoded it.
    return form.queryItemValue(key, QUrl::FullyDecoded);
}

// The fields of a request body sent as a form or, with a JSON content type, as a JSON object
// (the secure-token service takes either).
QUrlQuery bodyFields(const QHttpServerRequest &request)
{
    // Without a JSON content type, the body is read as an application/x-www-form-urlencoded query
    // string.
    if (!isJsonRequest(request))
        return QUrlQuery(QString::fromUtf8(request.body()));
    QUrlQuery fields;
    // A body that is not valid JSON, or not an object, yields an empty object and so no fields.
    // The token route then rejects it with INVALID_GRANT_TYPE.
    const QJsonObject object = QJsonDocument::fromJson(request.body()).object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Only string members are kept. Each value is percent-encoded before it is added, so
        // formValue's full decoding returns the original string.
        if (it.value().isString())
            fields.addQueryItem(it.key(), QString::fromUtf8(QUrl::toPercentEncoding(it.value().toString())));
    }
    return fields;
}

} // namespace

// The config is held by reference and must outlive the service.
IdentityService::IdentityService(const LocalCloudConfig &config)
    : m_config(config)
{
}

// Provider tokens always live 3600 s, whatever idTokenLifetimeSeconds says. The random jti makes
// two tokens issued in the same second differ as strings, which keeps them apart as ledger keys.
QString IdentityService::issueProviderIdToken(const QString &issuer, const QString &audience)
{
    const TestPhysician &p = m_config.physician;
    const qint64 now = nowSeconds();
    QJsonObject claims{
        {QStringLiteral("iss"), issuer},
        {QStringLiteral("aud"), audience},
        {QStringLiteral("azp"), audience},
        {QStringLiteral("sub"), p.subject},
        {QStringLiteral("email"), p.email},
        {QStringLiteral("email_verified"), true},
        {QStringLiteral("name"), p.name()},
        {QStringLiteral("given_name"), p.givenName},
        {QStringLiteral("family_name"), p.familyName},
        {QStringLiteral("iat"), now},
        {QStringLiteral("exp"), now + 3600},
        {QStringLiteral("jti"), randomToken(12)},
    };
    // Without a configured picture the claim is absent, and signInWithIdp then stores an empty
    // photoUrl.
    if (!p.picture.isEmpty())
        claims.insert(QStringLiteral("picture"), p.picture);
    // The token carries no signature; it is trusted only because it is found in m_providerTokens.
    // signInWithIdp reads the stored claims rather than decoding the token again.
    const QString token = auth::encodeUnsignedJwt(claims);
    m_providerTokens.insert(token, claims);
    return token;
}

QString IdentityService::issueFirebaseIdToken(const LocalUser &user, const QString &providerId, const QString &providerSubject)
{
    const qint64 now = nowSeconds();
    QJsonObject identities{{providerId, QJsonArray{providerSubject}}};
    if (!user.email.isEmpty())
        identities.insert(QStringLiteral("email"), QJsonArray{user.email});
    QJsonObject claims{
        {QStringLiteral("iss"), QStringLiteral("https://securetoken.google.com/") + m_config.projectId},
        {QStringLiteral("aud"), m_config.projectId},
        {QStringLiteral("auth_time"), now},
        {QStringLiteral("user_id"), user.uid},
        {QStringLiteral("sub"), user.uid},
        {QStringLiteral("iat"), now},
        {QStringLiteral("exp"), now + m_config.idTokenLifetimeSeconds},
        {QStringLiteral("email"), user.email},
        {QStringLiteral("email_verified"), true},
        {QStringLiteral("name"), user.displayName},
        {QStringLiteral("jti"), randomToken(12)},
        {QStringLiteral("firebase"), QJsonObject{{QStringLiteral("identities"), identities},
                                                 {QStringLiteral("sign_in_provider"), providerId}}},
    };
    if (!user.photoUrl.isEmpty())
        claims.insert(QStringLiteral("picture"), user.photoUrl);
    const QString token = auth::encodeUnsignedJwt(claims);
    // Only tokens recorded here pass verifyIdToken.
    m_firebaseIdTokens.insert(token);
    return token;
}

// Three checks in turn: the token must be in the issued set, its exp must lie in the future, and
// its user_id must lead through m_subjectByUid to a stored user. The user returned is the current
// record, so profile changes from a later sign-in show even for older tokens.
std::optional<LocalUser> IdentityService::verifyIdToken(const QString &idToken) const
{
    if (!m_firebaseIdTokens.contains(idToken))
        return std::nullopt;
    const QJsonObject claims = auth::decodeJwtPayload(idToken);
    // A missing exp reads as 0 and counts as expired.
    if (claims.value(QStringLiteral("exp")).toInteger() <= nowSeconds())
        return std::nullopt;
    // An unknown uid yields an empty subject, whose lookup normally fails and gives nullopt.
    const QString subject = m_subjectByUid.value(claims.value(QStringLiteral("user_id")).toString());
    const auto it = m_usersBySubject.constFind(subject);
    if (it == m_usersBySubject.constEnd())
        return std::nullopt;
    return *it;
}

// httpStatus starts at 400 and becomes 200 only on success. Every failure returns an object
// holding just "message", which the route turns into an error reply.
QJsonObject IdentityService::signInWithIdp(const QJsonObject &request, int &httpStatus)
{
    httpStatus = 400;
    // postBody is itself a URL-encoded form carried as a string inside the JSON request.
    const QUrlQuery postBody(request.value(QStringLiteral("postBody")).toString());
    const QString providerToken = formValue(postBody, QStringLiteral("id_token"));
    const QString providerId = formValue(postBody, QStringLiteral("providerId"));
    const QString accessToken = formValue(postBody, QStringLiteral("access_token"));
    // The provider is checked before the token, so an unknown provider is reported even when the
    // token is also unknown.
    if (!std::count(std::begin(allowedProviders), std::end(allowedProviders), providerId))
        return {{QStringLiteral("message"), QStringLiteral("OPERATION_NOT_ALLOWED : The identity provider is not enabled.")}};
    const auto claimsIt = m_providerTokens.constFind(providerToken);
    if (claimsIt == m_providerTokens.constEnd())
        return {{QStringLiteral("message"), QStringLiteral("INVALID_IDP_RESPONSE : The identity token was not issued by this cloud.")}};
    const QJsonObject claims = *claimsIt;
    // Provider tokens expire one hour after issueProviderIdToken created them.
    if (claims.value(QStringLiteral("exp")).toInteger() <= nowSeconds())
        return {{QStringLiteral("message"), QStringLiteral("INVALID_IDP_RESPONSE : The identity token has expired.")}};

    const QString subject = claims.value(QStringLiteral("sub")).toString();
    // On a first sign-in the uid comes from localUid and both index maps are filled. That is why
    // data prepared for localUid(subject) before any sign-in belongs to this user.
    const bool isNewUser = !m_usersBySubject.contains(subject);
    if (isNewUser) {
        LocalUser user;
        user.uid = localUid(subject);
        m_usersBySubject.insert(subject, user);
        m_subjectByUid.insert(user.uid, subject);
    }
    // E-mail, name and picture are overwritten on every sign-in from the latest token's claims; a
    // token without a picture clears photoUrl.
    LocalUser &user = m_usersBySubject[subject];
    user.email = claims.value(QStringLiteral("email")).toString();
    user.displayName = claims.value(QStringLiteral("name")).toString();
    user.photoUrl = claims.value(QStringLiteral("picture")).toString();

    // Each sign-in opens a new session. Refresh tokens from earlier sign-ins stay valid, because
    // none is ever removed.
    const QString refreshToken = randomToken(48);
    m_refreshTokens.insert(refreshToken, Session{user.uid, providerId});
    httpStatus = 200;
    QJsonObject answer{
        {QStringLiteral("kind"), QStringLiteral("identitytoolkit#VerifyAssertionResponse")},
        {QStringLiteral("federatedId"), QStringLiteral("https://%1/%2").arg(providerId, subject)},
        {QStringLiteral("providerId"), providerId},
        {QStringLiteral("localId"), user.uid},
        {QStringLiteral("email"), user.email},
        {QStringLiteral("emailVerified"), true},
        {QStringLiteral("displayName"), user.displayName},
        {QStringLiteral("idToken"), issueFirebaseIdToken(user, providerId, subject)},
        {QStringLiteral("refreshToken"), refreshToken},
        {QStringLiteral("expiresIn"), QString::number(m_config.idTokenLifetimeSeconds)},
        {QStringLiteral("rawUserInfo"), QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact))},
        {QStringLiteral("oauthIdToken"), providerToken},
    };
    if (!user.photoUrl.isEmpty())
        answer.insert(QStringLiteral("photoUrl"), user.photoUrl);
    if (!accessToken.isEmpty())
        answer.insert(QStringLiteral("oauthAccessToken"), accessToken);
    // isNewUser is only present when true; on a repeat sign-in it is omitted rather than set to
    // false.
    if (isNewUser)
        answer.insert(QStringLiteral("isNewUser"), true);
    return answer;
}

void IdentityService::registerRoutes(QHttpServer &server)
{
    // The API key travels in the "key" query parameter and must equal the configured key exactly.
    const auto keyValid = [this](const QHttpServerRequest &request) {
        return request.query().queryItemValue(QStringLiteral("key")) == m_config.apiKey;
    };
    // As the service answers: a missing or empty key differs from a wrong one.
    const auto badKey = [](const QHttpServerRequest &request) {
        // An empty or missing key gets 403 PERMISSION_DENIED, while a wrong non-empty key gets 400
        // INVALID_ARGUMENT.
        if (request.query().queryItemValue(QStringLiteral("key")).isEmpty())
            return googleApiError(403, QStringLiteral("The request is missing a valid API key."), QStringLiteral("PERMISSION_DENIED"));
        return googleApiError(400, QStringLiteral("API key not valid. Please pass a valid API key."), QStringLiteral("INVALID_ARGUMENT"));
    };

    server.route(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithIdp"), QHttpServerRequest::Method::Post,
                 [this, keyValid, badKey](const QHttpServerRequest &request) {
                     if (!keyValid(request))
                         return badKey(request);
                     // The body must be a JSON object; anything else is answered with 400
                     // INVALID_JSON_PAYLOAD before signInWithIdp runs.
                     const QJsonDocument body = QJsonDocument::fromJson(request.body());
                     if (!body.isObject())
                         return googleApiError(400, QStringLiteral("INVALID_JSON_PAYLOAD"), QStringLiteral("INVALID_ARGUMENT"));
                     int status = 0;
                     const QJsonObject answer = signInWithIdp(body.object(), status);
                     // Every sign-in failure is reported as INVALID_ARGUMENT, with signInWithIdp's
                     // message and status.
                     if (status != 200)
                         return googleApiError(status, answer.value(QStringLiteral("message")).toString(),
                                               QStringLiteral("INVALID_ARGUMENT"));
                     return jsonReply(answer);
                 });

    server.route(QStringLiteral("/securetoken.googleapis.com/v1/token"), QHttpServerRequest::Method::Post,
                 [this, keyValid, badKey](const QHttpServerRequest &request) {
                     if (!keyValid(request))
                         return badKey(request);
                     // Accepts the refresh request either form-encoded or as JSON.
                     const QUrlQuery form = bodyFields(request);
                     // Only the refresh_token grant is supported.
                     if (formValue(form, QStringLiteral("grant_type")) != QLatin1String("refresh_token"))
                         return googleApiError(400, QStringLiteral("INVALID_GRANT_TYPE"), QStringLiteral("INVALID_ARGUMENT"));
                     const QString refreshToken = formValue(form, QStringLiteral("refresh_token"));
                     const auto it = m_refreshTokens.constFind(refreshToken);
                     if (it == m_refreshTokens.constEnd())
                         return googleApiError(400, QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("INVALID_ARGUMENT"));
                     // The session gives the uid and the provider it signed in with. signInWithIdp
                     // put that uid in both index maps when it created the session, so the lookups
                     // find the user.
                     const Session session = *it;
                     const QString subject = m_subjectByUid.value(session.uid);
                     const LocalUser user = m_usersBySubject.value(subject);
                     // Each refresh mints a new ID token, but the same refresh token is sent back
                     // unchanged. access_token and id_token carry the same token.
                     const QString idToken = issueFirebaseIdToken(user, session.providerId, subject);
                     return jsonReply({
                         {QStringLiteral("access_token"), idToken},
                         {QStringLiteral("expires_in"), QString::number(m_config.idTokenLifetimeSeconds)},
                         {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                         {QStringLiteral("refresh_token"), refreshToken},
                         {QStringLiteral("id_token"), idToken},
                         {QStringLiteral("user_id"), user.uid},
                         {QStringLiteral("project_id"), m_config.projectId},
                     });
                 });
}

} // namespace kelvo::localcloud
