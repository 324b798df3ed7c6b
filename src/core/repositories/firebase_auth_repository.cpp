/*
 * Signs in and out over Firebase Authentication, a Google client and a browser-based web portal.
 * Google sign-in authenticates natively and exchanges the account's ID token for a Firebase
 * credential. Apple and portal sign-ins open the portal in the browser and wait on a loopback
 * server for the /callback that carries the tokens. Sign-in failures are printed and turned into
 * none. cancelSignIn reaches both kinds of wait: through the Google client, and through the server
 * remembered in m_webPortalServer.
 */
#include "core/repositories/firebase_auth_repository.h"

#include "core/repositories/web_portal_pages.h"
#include "platform/firebase/auth/auth_exception.h"
#include "platform/firebase/auth/jwt.h"
#include "platform/firebase/google_sign_in/google_sign_in.h"
#include "platform/log/console_log.h"
#include "platform/net/loopback_callback_server.h"
#include "platform/system/url_opener.h"

#include <stdexcept>

namespace kelvo {

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

FirebaseAuthRepository::FirebaseAuthRepository(auth::FirebaseAuth &auth, GoogleSignIn &googleSignIn, UrlOpener &urlOpener,
                                               GoogleClientSettings clientIds, PortalSettings portal)
    : m_auth(auth)
    , m_googleSignIn(googleSignIn)
    , m_urlOpener(urlOpener)
    , m_clientIds(std::move(clientIds))
    , m_portal(std::move(portal))
{
}

FirebaseAuthRepository::~FirebaseAuthRepository()
{
    // Cancels any sign-in still waiting before the references and the server pointer go away.
    cancelSignIn();
}

auth::AuthStateSubscription FirebaseAuthRepository::listenAuthStateChanges(auth::FirebaseAuth::AuthStateListener listener)
{
    return m_auth.listenAuthState(std::move(listener));
}

std::optional<auth::User> FirebaseAuthRepository::currentUser() const
{
    return m_auth.currentUser();
}

QCoro::Task<std::optional<auth::UserCredential>> FirebaseAuthRepository::signInWithGoogle()
{
    // This Firebase sign-out sits outside the try, so a failure here propagates to the caller
    // instead of becoming none.
    co_await m_auth.signOut();
    try {
        // The Google client is initialized once per repository, on the first Google sign-in. If
        // initialize throws, the flag stays false and the next attempt tries again.
        if (!m_googleSignInInitialized) {
            m_googleSignIn.initialize(m_clientIds.clientId, m_clientIds.serverClientId);
            m_googleSignInInitialized = true;
        }
        const GoogleSignInAccount account = co_await m_googleSignIn.authenticate();
        co_return co_await m_auth.signInWithCredential(auth::AuthCredential::google(account.idToken));
    } catch (const auth::AuthException &error) {
        consoleLog(QStringLiteral("Firebase Auth Error: ") + error.code());
        consoleLog(QStringLiteral("Firebase Auth Message: ") + error.message());
        if (error.message().contains(QLatin1String("keychain-error")))
            consoleLog(QStringLiteral("Keychain Error detected. Please check Xcode Signing & Capabilities and ensure a Team is selected."));
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("General sign in error: ") + errorText(error));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<auth::UserCredential>> FirebaseAuthRepository::signInWithApple()
{
    // Uses the full signOut, Google client included, whereas signInWithGoogle signs out of
    // Firebase only.
    co_await signOut();
    consoleLog(QStringLiteral("Apple sign in on desktop"));
    // The portal flow is run with "apple.com" as the fallback provider, used when the token's
    // issuer is not recognised.
    co_return co_await signInViaWebPortal(WebPortalSignIn{false, QStringLiteral("apple.com")});
}

std::optional<QString> FirebaseAuthRepository::providerIdForIssuer(const QString &issuer)
{
    if (issuer == QLatin1String("https://accounts.google.com") || issuer == QLatin1String("accounts.google.com"))
        return QStringLiteral("google.com");
    if (issuer == QLatin1String("https://appleid.apple.com"))
        return QStringLiteral("apple.com");
    return std::nullopt;
}

QCoro::Task<std::optional<auth::UserCredential>> FirebaseAuthRepository::signInViaWebPortal(WebPortalSignIn options)
{
    // The server is owned by this frame. m_webPortalServer is a QPointer, so it reads null once
    // the server is destroyed, and cancelSignIn then skips it.
    auto server = std::make_unique<LoopbackCallbackServer>();
    m_webPortalServer = server.get();
    std::optional<LoopbackRequest> callback;
    std::optional<auth::UserCredential> result;
    try {
        if (!server->listen())
            throw std::runtime_error("The loopback server for the sign-in could not start.");
        QUrl address = m_portal.url(QStringLiteral("/signin"));
        // The port tells the portal which loopback address to return to, as in
        // desktop=true&port=53124.
        address.setQuery(QStringLiteral("desktop=true&port=%1").arg(server->port()));
        if (!m_urlOpener.canOpen(address))
            throw std::runtime_error("Could not launch login portal.");
        co_await m_urlOpener.open(address);

        // Only the browser's return to /callback counts; anything else gets 404 and the wait
        // goes on (bounded, and ended by cancelSignIn).
        callback = co_await server->waitForRequest(QStringLiteral("/callback"));
        if (callback) {
            const QString idToken = callback->queryValue(QStringLiteral("id_token"));
            const QString accessToken = callback->queryValue(QStringLiteral("access_token"));
            // A new account's browser is redirected to /portal at once and gets no success or
            // failure page afterwards.
            if (options.newUser)
                callback->redirect(m_portal.url(QStringLiteral("/portal")));
            if (idToken.isEmpty())
                throw std::runtime_error("The portal sent no identity token.");
            const QJsonObject claims = auth::decodeJwtPayload(idToken);
            // The issuer decides the provider and options.providerId is only the fallback, so a
            // Google-issued token counts as google.com even in the Apple flow.
            std::optional<QString> providerId = providerIdForIssuer(claims.value(QStringLiteral("iss")).toString());
            if (!providerId)
                providerId = options.providerId;
            if (!providerId)
                throw std::runtime_error("Error: no token provider could be determined.");
            result = co_await m_auth.signInWithCredential(auth::AuthCredential::oauth(*providerId, idToken, accessToken));
        }
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("Web Portal Auth Error: ") + errorText(error));
        // Any failure, including a rejected credential, yields none.
        result.reset();
    }
    // The browser learns the outcome only once it is known.
    if (callback && !options.newUser) {
        if (result)
            callback->respondHtml(webPortalSuccessPage(m_portal.host, m_portal.url(QStringLiteral("/portal")).toString()));
        else
            callback->respondHtml(webPortalFailurePage());
    }
    server->close();
    co_return result;
}

QCoro::Task<> FirebaseAuthRepository::signOutGoogleClient(GoogleSignIn &client)
{
    try {
        co_await client.signOut();
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("Error during Google sign out: ") + errorText(error));
    }
}

QCoro::Task<> FirebaseAuthRepository::signOutGoogle()
{
    co_await signOutGoogleClient(GoogleSignIn::instance());
}

QCoro::Task<> FirebaseAuthRepository::signOut()
{
    // The Google client is signed out first and its failure is only printed, so the Firebase
    // sign-out still runs.
    co_await signOutGoogleClient(m_googleSignIn);
    co_await m_auth.signOut();
}

void FirebaseAuthRepository::cancelSignIn()
{
    m_googleSignIn.cancel();
    // The Google client is always cancelled, but a portal wait is cancelled only while its server
    // still exists.
    if (m_webPortalServer)
        m_webPortalServer->cancel();
}

std::unique_ptr<FirebaseAuthRepository> authRepository()
{
    GoogleSignIn &google = GoogleSignIn::instance();
    consoleLog(QStringLiteral("nativeSignIn: ") + google.description());
    const BuildSettings &settings = BuildSettings::current();
    return std::make_unique<FirebaseAuthRepository>(auth::FirebaseAuth::instance(), google, UrlOpener::instance(), settings.google,
                                                    settings.portal);
}

} // namespace kelvo
