#pragma once

#include "platform/config/build_settings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace kelvo {

class OneShotEvent;
class UrlOpener;

// The Google account of a finished sign-in.
struct GoogleSignInAccount
{
    QString id; // Google's subject
    QString email;
    QString displayName;
    QString photoUrl;
    QString idToken;
    QString accessToken;
};

// Google sign-in on the desktop: the OAuth 2.0 authorization-code flow with PKCE in the
// system browser, answered on a loopback redirect (127.0.0.1, a free port). Initialised once
// with the application's client ids; one sign-in at a time (a new one cancels the previous).
class GoogleSignIn : public QObject
{
    Q_OBJECT
public:
    // How long a sign-in waits for the browser to come back.
    static constexpr std::chrono::minutes browserWait{5};

    GoogleSignIn(GoogleClientSettings settings, UrlOpener *opener = nullptr, QNetworkAccessManager *network = nullptr,
                 QObject *parent = nullptr);
    ~GoogleSignIn() override;

    // The process-wide client, made from the current build settings.
    static GoogleSignIn &instance();

    void initialize(const QString &clientId, const QString &serverClientId);
    bool isInitialized() const { return m_initialized; }
    QString description() const;

    // Runs the interactive sign-in and yields the account with its ID token. Throws
    // GoogleSignInException (cancelled, timed out, refused, no ID token, ...).
    QCoro::Task<GoogleSignInAccount> authenticate();
    // Ends a sign-in that waits for the browser; it fails with "canceled".
    void cancel();
    // Forgets the signed-in account. Never fails.
    QCoro::Task<> signOut();

    std::optional<GoogleSignInAccount> currentAccount() const { return m_account; }

private:
    GoogleClientSettings m_settings;
    UrlOpener *m_opener;
    QNetworkAccessManager *m_network;
    bool m_initialized = false;
    std::optional<GoogleSignInAccount> m_account;
    QPointer<OneShotEvent> m_cancel;
};

} // namespace kelvo
