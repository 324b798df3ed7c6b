#pragma once

#include "platform/firebase/auth/firebase_auth.h"
#include "platform/firebase/auth/user.h"
#include "platform/firebase/auth/user_credential.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelvo {

// The web-portal sign-in's named arguments.
struct WebPortalSignIn
{
    bool newUser = false;                  // account creation: the browser continues on /portal
    std::optional<QString> providerId;     // used when the token's issuer names no provider
};

// The identity services as the rest of the app sees them: who is signed in, and the ways in
// and out. Sign-ins report their own failures on the console and yield none.
class AuthRepository
{
public:
    virtual ~AuthRepository() = default;

    // The current user at once, then one value at every sign-in and sign-out.
    [[nodiscard]] virtual auth::AuthStateSubscription listenAuthStateChanges(auth::FirebaseAuth::AuthStateListener listener) = 0;
    virtual std::optional<auth::User> currentUser() const = 0;

    virtual QCoro::Task<std::optional<auth::UserCredential>> signInWithGoogle() = 0;
    virtual QCoro::Task<std::optional<auth::UserCredential>> signInWithApple() = 0;
    virtual QCoro::Task<std::optional<auth::UserCredential>> signInViaWebPortal(WebPortalSignIn options) = 0;
    // Google sign-out, then Firebase sign-out.
    virtual QCoro::Task<> signOut() = 0;
    // Ends a sign-in that is waiting for the browser; it yields none.
    virtual void cancelSignIn() = 0;
};

} // namespace kelvo
