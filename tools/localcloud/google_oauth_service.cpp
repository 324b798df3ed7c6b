/*
 * Mimics Google's authorization and token endpoints. The GET authorization route checks the
 * client, loopback redirect, response type and PKCE challenge, stores a pending code in m_codes
 * and redirects the browser back with it. The POST token route looks the code up and removes it,
 * then checks its age, client, redirect address and verifier. It answers with a fresh access token
 * and an ID token from the identity service. A code must come from the first route before the
 * second can succeed.
 */
#include "google_oauth_service.h"

#include "http_replies.h"

#include <QCryptographicHash>
#include <QHttpServer>
#include <QUrlQuery>

namespace kelvo::localcloud {

namespace {

using Status = QHttpServerResponse::StatusCode;

bool isLoopbackRedirect(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost")) && url.port() > 0;
}

// Every token error is a 400 carrying OAuth-style `error` and `error_description` fields.
QHttpServerResponse tokenError(const QString &error, const QString &description)
{
    return jsonReply({{QStringLiteral("error"), error}, {QStringLiteral("error_description"), description}}, Status::BadRequest);
}

// The S256 transform is base64url of the verifier's SHA-256, without padding. The result is
// compared with the challenge stored at authorization.
QString pkceChallenge(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

GoogleOAuthService::GoogleOAuthService(const LocalCloudConfig &config, IdentityService &identity)
    : m_config(config)
    , m_identity(identity)
{
}

void GoogleOAuthService::registerRoutes(QHttpServer &server)
{
    server.route(QStringLiteral("/o/oauth2/v2/auth"), QHttpServerRequest::Method::Get, [this](const QHttpServerRequest &request) {
        const QUrlQuery query = request.query();
        // Values are fully decoded, so a percent-encoded redirect_uri is parsed as a plain URL.
        const auto value = [&query](const char *key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
        const QUrl redirect(value("redirect_uri"));
        QString problem;
        // The checks run in order, and only the first failure is shown on the page.
        if (value("client_id") != m_config.googleClientId)
            problem = QStringLiteral("The OAuth client was not found.");
        else if (!isLoopbackRedirect(redirect))
            problem = QStringLiteral("The redirect address must be a loopback address of this machine.");
        else if (value("response_type") != QLatin1String("code"))
            problem = QStringLiteral("Only the authorization-code flow is supported.");
        else if (value("code_challenge").isEmpty() || value("code_challenge_method") != QLatin1String("S256"))
            problem = QStringLiteral("A PKCE code challenge (S256) is required.");
        if (!problem.isEmpty())
            return htmlReply(QStringLiteral("Sign-in request rejected"),
                             QStringLiteral("<h1>Sign-in request rejected</h1><p>%1</p>").arg(problem.toHtmlEscaped()),
                             Status::BadRequest);

        // Google's codes contain a '/', which the redirect carries percent-encoded.
        const QString code = QStringLiteral("4/") + randomToken(24);
        // The redirect is stored in QUrl's text form; the token request's redirect_uri must equal
        // this text exactly.
        m_codes.insert(code, PendingCode{value("client_id"), redirect.toString(), value("code_challenge"),
                                         QDateTime::currentDateTimeUtc()});
        QUrl target = redirect;
        // The parts are percent-encoded by hand and set in StrictMode, so the '/' in the code
        // reaches the app as %2F. An absent state or scope is sent as an empty value.
        target.setQuery(QStringLiteral("code=%1&state=%2&scope=%3")
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(code)),
                                 QString::fromLatin1(QUrl::toPercentEncoding(value("state"))),
                                 QString::fromLatin1(QUrl::toPercentEncoding(value("scope")))),
                        QUrl::StrictMode);
        return redirectReply(target);
    });

    server.route(QStringLiteral("/token"), QHttpServerRequest::Method::Post, [this](const QHttpServerRequest &request) {
        // The token request is a URL-encoded form, read with the same query parser.
        const QUrlQuery form(QString::fromUtf8(request.body()));
        const auto value = [&form](const char *key) { return form.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
        if (value("grant_type") != QLatin1String("authorization_code"))
            return tokenError(QStringLiteral("unsupported_grant_type"), QStringLiteral("Only authorization codes are accepted."));
        const auto it = m_codes.constFind(value("code"));
        if (it == m_codes.constEnd())
            return tokenError(QStringLiteral("invalid_grant"), QStringLiteral("Malformed or unknown authorization code."));
        const PendingCode pending = *it;
        // The code is removed before the remaining checks, so even a failed exchange uses it up.
        m_codes.remove(value("code")); // a code is good for one exchange
        // Codes older than 600 seconds are refused.
        if (pending.issuedAt.secsTo(QDateTime::currentDateTimeUtc()) > 600)
            return tokenError(QStringLiteral("invalid_grant"), QStringLiteral("The authorization code has expired."));
        if (value("client_id") != pending.clientId || value("redirect_uri") != pending.redirectUri)
            return tokenError(QStringLiteral("invalid_grant"), QStringLiteral("The client or redirect address does not match."));
        if (pkceChallenge(value("code_verifier")) != pending.codeChallenge)
            return tokenError(QStringLiteral("invalid_grant"), QStringLiteral("The code verifier does not match the challenge."));

        // The access token is random and recorded nowhere. The ID token is minted for the client
        // that asked for the code.
        return jsonReply({
            {QStringLiteral("access_token"), QStringLiteral("ya29.local-") + randomToken(24)},
            {QStringLiteral("expires_in"), 3599},
            {QStringLiteral("scope"), QStringLiteral("openid email profile")},
            {QStringLiteral("token_type"), QStringLiteral("Bearer")},
            {QStringLiteral("id_token"), m_identity.issueProviderIdToken(issuer, pending.clientId)},
        });
    });
}

} // namespace kelvo::localcloud
