/*
 * Serves the portal's pages from plain HTML replies; only `/signin` reads the request, checking
 * the desktop flag and then the port, choosing an issuer and token set, and redirecting the
 * browser to the app's loopback callback with an ID token from `m_identity` and, unless asked
 * otherwise, a random access token.
 */
#include "web_portal.h"

#include "http_replies.h"

#include <QHttpServer>
#include <QUrlQuery>

namespace kelvo::localcloud {

namespace {

using Status = QHttpServerResponse::StatusCode;

// Any other value, including an empty or absent `issuer`, falls back to Apple; "google-host"
// yields the host without a scheme.
QString issuerFor(const QString &choice)
{
    if (choice == QLatin1String("google"))
        return QStringLiteral("https://accounts.google.com");
    if (choice == QLatin1String("google-host"))
        return QStringLiteral("accounts.google.com");
    if (choice == QLatin1String("other"))
        return QStringLiteral("https://login.example.org");
    return QStringLiteral("https://appleid.apple.com");
}

} // namespace

WebPortal::WebPortal(IdentityService &identity)
    : m_identity(identity)
{
}

void WebPortal::registerRoutes(QHttpServer &server)
{
    server.route(QStringLiteral("/signin"), QHttpServerRequest::Method::Get, [this](const QHttpServerRequest &request) {
        const QUrlQuery query = request.query();
        bool portOk = false;
        const int port = query.queryItemValue(QStringLiteral("port")).toInt(&portOk);
        // The desktop check runs before the port check, so a non-desktop visit with a bad or
        // missing port still gets the 200 info page.
        if (query.queryItemValue(QStringLiteral("desktop")) != QLatin1String("true"))
            return htmlReply(QStringLiteral("Sign in"), QStringLiteral("<h1>Sign in to Kelvo</h1><p>Open this page from the Kelvo app.</p>"));
        // A missing or non-numeric port leaves `portOk` false; 0 or 70000 fails the range check,
        // and each of these gets a 400.
        if (!portOk || port < 1 || port > 65535)
            return htmlReply(QStringLiteral("Sign in"), QStringLiteral("<h1>Sign-in request rejected</h1><p>The app's port is missing.</p>"),
                             Status::BadRequest);

        const QString issuer = issuerFor(query.queryItemValue(QStringLiteral("issuer")));
        const QString tokens = query.queryItemValue(QStringLiteral("tokens"));
        QUrlQuery callbackQuery;
        // An absent `tokens` value yields both tokens, "none" a bare callback and "id-only" only
        // `id_token`.
        if (tokens != QLatin1String("none")) {
            callbackQuery.addQueryItem(QStringLiteral("id_token"), m_identity.issueProviderIdToken(issuer, QStringLiteral("com.kelvo.portal")));
            if (tokens != QLatin1String("id-only"))
                callbackQuery.addQueryItem(QStringLiteral("access_token"), QStringLiteral("portal-access-") + randomToken(24));
        }
        QUrl callback(QStringLiteral("http://127.0.0.1/callback"));
        callback.setPort(port);
        callback.setQuery(callbackQuery);
        return redirectReply(callback);
    });

    server.route(QStringLiteral("/portal"), QHttpServerRequest::Method::Get, [] {
        return htmlReply(QStringLiteral("Kelvo account"),
                         QStringLiteral("<h1>Your Kelvo account</h1><p>Complete your account setup here: your practice and your "
                                        "note preferences. An administrator approves new accounts.</p>"));
    });

    server.route(QStringLiteral("/"), QHttpServerRequest::Method::Get, [] {
        return htmlReply(QStringLiteral("Kelvo"), QStringLiteral("<h1>Kelvo</h1><p>The local cloud of Kelvo is running.</p>"));
    });
}

} // namespace kelvo::localcloud
