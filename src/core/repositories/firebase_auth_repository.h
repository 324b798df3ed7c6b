#pragma once

#include "core/repositories/auth_repository.h"
#include "platform/config/build_settings.h"

#include <QPointer>

#include <memory>

namespace kelvo {

class GoogleSignIn;
class LoopbackCallbackServer;
class UrlOpener;

class FirebaseAuthRepository final : public AuthRepository
{
public:
    FirebaseAuthRepository(auth::FirebaseAuth &auth, GoogleSignIn &googleSignIn, UrlOpener &urlOpener, GoogleClientSettings clientIds,
                           PortalSettings portal);
    ~FirebaseAuthRepository() override;

    auth::AuthStateSubscription listenAuthStateChanges(auth::FirebaseAuth::AuthStateListener listener) override;
    std::optional<auth::User> currentUser() const override;

    QCoro::Task<std::optional<auth::UserCredential>> signInWithGoogle() override;
    QCoro::Task<std::optional<auth::UserCredential>> signInWithApple() override;
    QCoro::Task<std::optional<auth::UserCredential>> signInViaWebPortal(WebPortalSignIn options) override;
    QCoro::Task<> signOut() override;
    void cancelSignIn() override;

    // Signs the process-wide Google client out; prints its failure and never fails.
    static QCoro::Task<> signOutGoogle();

    // The provider of a web-portal token by its issuer: Google's and Apple's published issuers,
    // none for any other.
    static std::optional<QString> providerIdForIssuer(const QString &issuer);

    bool googleSignInInitialized() const { return m_googleSignInInitialized; }

private:
    static QCoro::Task<> signOutGoogleClient(GoogleSignIn &client);

    auth::FirebaseAuth &m_auth;
    GoogleSignIn &m_googleSignIn;
    UrlOpener &m_urlOpener;
    GoogleClientSettings m_clientIds;
    PortalSettings m_portal;
    bool m_googleSignInInitialized = false;
    QPointer<LoopbackCallbackServer> m_webPortalServer;
};

// Creates the repository over the default Firebase app's Authentication, the process-wide
// Google client and URL opener and the current build settings; prints "nativeSignIn: " with
// the Google client's description.
std::unique_ptr<FirebaseAuthRepository> authRepository();

} // namespace kelvo
