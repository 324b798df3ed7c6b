#pragma once

#include "platform/config/build_settings.h"
#include "platform/firebase/auth/auth_credential.h"
#include "platform/firebase/auth/user.h"
#include "platform/firebase/auth/user_credential.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kelvo {
class OneShotEvent;
}

namespace kelvo::auth {

class FirebaseAuth;

// Keeps an auth-state listener registered while it lives.
class AuthStateSubscription
{
public:
    AuthStateSubscription() = default;
    explicit AuthStateSubscription(QMetaObject::Connection connection);
    AuthStateSubscription(AuthStateSubscription &&other) noexcept;
    AuthStateSubscription &operator=(AuthStateSubscription &&other) noexcept;
    ~AuthStateSubscription();
    void cancel();

private:
    QMetaObject::Connection m_connection;
};

// Firebase Authentication over the Identity Toolkit and secure-token REST services. The session
// lives in memory only: every run starts signed out. The ID token is refreshed on kelvo::Clock
// a few minutes before it expires, and whenever a caller asks for it after that point.
class FirebaseAuth : public QObject
{
    Q_OBJECT
public:
    // How long before expiry the ID token is renewed.
    static constexpr std::chrono::minutes refreshMargin{5};
    // After a failed scheduled refresh (no network), when it is tried again.
    static constexpr std::chrono::minutes refreshRetryDelay{1};

    explicit FirebaseAuth(FirebaseOptions options, QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~FirebaseAuth() override;

    // The instance of the default Firebase app.
    static FirebaseAuth &instance();

    const FirebaseOptions &options() const { return m_options; }
    std::optional<User> currentUser() const;

    // Exchanges a provider credential for a Firebase session (accounts:signInWithIdp).
    // Throws AuthException.
    QCoro::Task<UserCredential> signInWithCredential(AuthCredential credential);
    QCoro::Task<> signOut();

    // The signed-in user's ID token, renewed first when it is due or `forceRefresh` is set;
    // none when nobody is signed in. Throws AuthException when a needed renewal fails.
    QCoro::Task<std::optional<QString>> getIdToken(bool forceRefresh = false);
    // When the current ID token expires (invalid when signed out).
    QDateTime idTokenExpiresAt() const;

    // Calls `listener` at once with the current user (or none), then at every sign-in and
    // sign-out, until the subscription is dropped.
    using AuthStateListener = std::function<void(const std::optional<User> &)>;
    [[nodiscard]] AuthStateSubscription listenAuthState(AuthStateListener listener);

Q_SIGNALS:
    void authStateChanged(const std::optional<kelvo::auth::User> &user);
    void idTokenChanged();

private:
    struct Session;

    QCoro::Task<> refreshIdToken();
    void applyTokens(const QString &idToken, const QString &refreshToken, qint64 expiresInSeconds);
    void scheduleRefresh(std::chrono::milliseconds delay);
    void runScheduledRefresh();
    void endSession();
    bool refreshDue() const;

    FirebaseOptions m_options;
    QNetworkAccessManager *m_network;
    std::unique_ptr<Session> m_session;
    quint64 m_sessionSerial = 0;
    std::unique_ptr<QObject> m_refreshTimerContext;
    QPointer<OneShotEvent> m_refreshInFlight;
};

} // namespace kelvo::auth
