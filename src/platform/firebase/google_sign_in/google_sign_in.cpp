/*
 * Runs a desktop Google sign-in through the OAuth authorization-code flow with PKCE. authenticate
 * sets up a QOAuth2AuthorizationCodeFlow with a loopback reply handler, opens the authorization
 * URL in the browser and then waits on a SignInAttempt. The attempt is a one-shot event settled
 * once by the first of the flow's signals, a token-reply watcher, a time-out or cancel, and that
 * first outcome decides between success and a GoogleSignInException code. On success the ID
 * token's claims fill the account that is kept by the client. m_cancel points to the running
 * attempt, so a new authenticate, signOut or the destructor can end it.
 */
#include "platform/firebase/google_sign_in/google_sign_in.h"

#include "platform/async/clock.h"
#include "platform/async/one_shot_event.h"
#include "platform/firebase/auth/jwt.h"
#include "platform/firebase/google_sign_in/google_sign_in_exception.h"
#include "platform/net/http_exchange.h"
#include "platform/system/url_opener.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>

#include <memory>

namespace kelvo {

namespace {

// URL-safe base64 without padding, the form used for the PKCE verifier and challenge.
constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// One sign-in: how it ended.
class SignInAttempt : public OneShotEvent
{
public:
    using OneShotEvent::OneShotEvent;

    // The first outcome wins: once the event has fired, later calls to succeed or fail do nothing,
    // so a time-out after a grant changes nothing.
    void succeed()
    {
        if (hasFired())
            return;
        granted = true;
        fire();
    }

    void fail(const QString &code, const QString &message)
    {
        if (hasFired())
            return;
        failureCode = code;
        failureMessage = message;
        fire();
    }

    // Read by authenticate after the wait has returned.
    bool granted = false;
    QString failureCode;
    QString failureMessage;
};

// Fills the buffer with 32-bit words from the system generator; 32 bytes give 43 base64url
// characters.
QString randomUrlSafe(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / int(sizeof(quint32)));
    return QString::fromLatin1(raw.toBase64(base64Url));
}

// Qt NetworkAuth and Qt HttpServer may log request addresses and token answers in their
// debug categories; an authorization code or token must never reach a log.
void silenceOAuthLogging()
{
    // Installed once per process; the filter calls any earlier filter first, so that filter stays
    // in effect.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Static so the capture-less lambda, which installFilter takes as a plain function pointer,
    // can reach it.
    static QLoggingCategory::CategoryFilter previous = nullptr;
    previous = QLoggingCategory::installFilter([](QLoggingCategory *category) {
        if (previous)
            previous(category);
        const QByteArray name(category->categoryName());
        if (name.startsWith("qt.networkauth") || name.startsWith("qt.httpserver")) {
            // Only debug, info and warning output is turned off; critical messages still pass.
            category->setEnabled(QtDebugMsg, false);
            category->setEnabled(QtInfoMsg, false);
            category->setEnabled(QtWarningMsg, false);
        }
    });
}

} // namespace

GoogleSignIn::GoogleSignIn(GoogleClientSettings settings, UrlOpener *opener, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_opener(opener)
    , m_network(network ? network : &sharedNetworkAccessManager())
{
    // Runs in each constructor but acts only once.
    silenceOAuthLogging();
}

GoogleSignIn::~GoogleSignIn()
{
    // Destruction ends a waiting sign-in with "canceled", so the awaiting coroutine resumes.
    cancel();
}

GoogleSignIn &GoogleSignIn::instance()
{
    // Made on first use and never deleted.
    static GoogleSignIn *client = new GoogleSignIn(BuildSettings::current().google);
    return *client;
}

void GoogleSignIn::initialize(const QString &clientId, const QString &serverClientId)
{
    m_settings.clientId = clientId;
    m_settings.serverClientId = serverClientId;
    // authenticate refuses to run until this has been called, even when the settings already hold
    // client ids.
    m_initialized = true;
}

QString GoogleSignIn::description() const
{
    return QStringLiteral("GoogleSignIn(clientId: %1, serverClientId: %2, initialized: %3)")
        .arg(m_settings.clientId, m_settings.serverClientId, m_initialized ? QStringLiteral("true") : QStringLiteral("false"));
}

void GoogleSignIn::cancel()
{
    // m_cancel is a QPointer and is null once the attempt is deleted; failing an attempt that
    // already fired does nothing.
    if (m_cancel)
        static_cast<SignInAttempt *>(m_cancel.data())->fail(QStringLiteral("canceled"), QStringLiteral("The sign-in was cancelled."));
}

QCoro::Task<> GoogleSignIn::signOut()
{
    cancel();
    m_account.reset();
    co_return;
}

QCoro::Task<GoogleSignInAccount> GoogleSignIn::authenticate()
{
    if (!m_initialized)
        throw GoogleSignInException(QStringLiteral("not-initialized"), QStringLiteral("Google sign-in was not initialised."));
    // Ends any earlier sign-in before this one starts.
    cancel();

    UrlOpener &opener = m_opener ? *m_opener : UrlOpener::instance();
    // Guards the final store, since this object may be destroyed while the coroutine waits.
    QPointer<GoogleSignIn> self(this);
    // The attempt is the context of the connections and the timer below, so they are dropped when
    // it is deleted at the end of the coroutine.
    auto *attempt = new SignInAttempt(this);
    m_cancel = attempt;
    std::unique_ptr<SignInAttempt, void (*)(SignInAttempt *)> attemptOwner(attempt, [](SignInAttempt *a) { a->deleteLater(); });

    std::unique_ptr<QOAuth2AuthorizationCodeFlow, void (*)(QOAuth2AuthorizationCodeFlow *)> flow(
        new QOAuth2AuthorizationCodeFlow(), [](QOAuth2AuthorizationCodeFlow *f) { f->deleteLater(); });
    // Port 0 lets the system choose a free loopback port; the flow is the handler's parent and
    // owns it.
    auto *replyHandler = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, flow.get());
    if (!replyHandler->isListening())
        throw GoogleSignInException(QStringLiteral("unavailable"), QStringLiteral("No loopback port for the sign-in answer."));
    replyHandler->setCallbackText(QStringLiteral("Google sign-in received. You may close this window and return to Kelvo."));

    flow->setNetworkAccessManager(m_network);
    flow->setReplyHandler(replyHandler);
    flow->setAuthorizationUrl(m_settings.authorizationUrl);
    flow->setAccessTokenUrl(m_settings.tokenUrl);
    flow->setClientIdentifier(m_settings.clientId);
    // The client secret is sent only when one is configured.
    if (!m_settings.clientSecret.isEmpty())
        flow->setClientIdentifierSharedKey(m_settings.clientSecret);
    flow->setScope(QStringLiteral("openid email profile"));

    // PKCE (S256).
    const QString verifier = randomUrlSafe(32);
    const QString challenge = QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256).toBase64(base64Url));
    // The lambda holds copies of verifier and challenge, so it stays valid after this frame.
    flow->setModifyParametersFunction([verifier, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            parameters->insert(QStringLiteral("code_challenge"), challenge);
            parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            // Qt 6.4 hands the code on still percent-encoded and encodes it again: undo one.
            const QString code = parameters->value(QStringLiteral("code")).toString();
            parameters->remove(QStringLiteral("code"));
            // Example: a code arriving as "abc%2Fdef" is put back as "abc/def" before the flow
            // encodes it.
            parameters->insert(QStringLiteral("code"), QUrl::fromPercentEncoding(code.toUtf8()));
            parameters->insert(QStringLiteral("code_verifier"), verifier);
        }
    });

    // Filled by the authorizeWithBrowser handler during grant(); the check after grant() relies on
    // it being set by then.
    QUrl authorizationUrl;
    connect(flow.get(), &QAbstractOAuth::authorizeWithBrowser, attempt, [&authorizationUrl](const QUrl &url) { authorizationUrl = url; });
    connect(flow.get(), &QAbstractOAuth::granted, attempt, [attempt] { attempt->succeed(); });
    connect(flow.get(), &QAbstractOAuth2::error, attempt, [attempt](const QString &error, const QString &description, const QUrl &) {
        attempt->fail(QStringLiteral("server-error"), description.isEmpty() ? error : error + QStringLiteral(": ") + description);
    });
    connect(flow.get(), &QAbstractOAuth::requestFailed, attempt, [attempt](QAbstractOAuth::Error) {
        attempt->fail(QStringLiteral("server-error"), QStringLiteral("The token request failed."));
    });
    // The flow does not always report a failed token request; watch the answer itself.
    const QUrl tokenUrl = m_settings.tokenUrl;
    // Sees every reply of the network manager but acts only on failed replies from the token URL
    // with the query removed; status 0 means no HTTP answer came.
    connect(m_network, &QNetworkAccessManager::finished, attempt, [attempt, tokenUrl](QNetworkReply *reply) {
        if (reply->url().adjusted(QUrl::RemoveQuery) != tokenUrl || reply->error() == QNetworkReply::NoError)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0)
            attempt->fail(QStringLiteral("network-error"), QStringLiteral("The token service could not be reached."));
        else
            attempt->fail(QStringLiteral("server-error"), QStringLiteral("The token service refused the code (HTTP %1).").arg(status));
    });
    // After browserWait, five minutes, the attempt fails with "timed-out" unless it has already
    // settled.
    Clock::instance().singleShot(browserWait, attempt, [attempt] {
        attempt->fail(QStringLiteral("timed-out"), QStringLiteral("The browser did not come back in time."));
    });

    // If the page cannot be opened, the exception still releases the attempt and the flow through
    // their owners.
    flow->grant();
    if (authorizationUrl.isEmpty() || !opener.canOpen(authorizationUrl))
        throw GoogleSignInException(QStringLiteral("unavailable"), QStringLiteral("The sign-in page cannot be opened."));
    co_await opener.open(authorizationUrl);
    // Resumes on the first of a grant, an error, a failed token reply, the time-out or cancel.
    co_await attempt->wait();
    // Stops the loopback listener once the attempt has settled.
    replyHandler->close();

    if (!attempt->granted)
        throw GoogleSignInException(attempt->failureCode, attempt->failureMessage);
    const QString idToken = flow->extraTokens().value(QStringLiteral("id_token")).toString();
    if (idToken.isEmpty())
        throw GoogleSignInException(QStringLiteral("no-id-token"), QStringLiteral("Google gave no ID token."));
    QJsonObject claims;
    try {
        // Only the claims are read here; a malformed token becomes a "server-error".
        claims = auth::decodeJwtPayload(idToken);
    } catch (const auth::JwtError &error) {
        throw GoogleSignInException(QStringLiteral("server-error"), QStringLiteral("The ID token is unreadable: ") + QString::fromUtf8(error.what()));
    }
    GoogleSignInAccount account;
    account.id = claims.value(QStringLiteral("sub")).toString();
    account.email = claims.value(QStringLiteral("email")).toString();
    account.displayName = claims.value(QStringLiteral("name")).toString();
    account.photoUrl = claims.value(QStringLiteral("picture")).toString();
    account.idToken = idToken;
    account.accessToken = flow->token();
    // If the client was destroyed meanwhile, the account is still returned but not stored.
    if (self)
        self->m_account = account;
    co_return account;
}

} // namespace kelvo
