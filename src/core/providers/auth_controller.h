#pragma once

#include "core/providers/action_notifier.h"
#include "core/repositories/auth_repository.h"
#include "platform/state/state.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

namespace kelvo {

class UserModel;

// What the sign-in, pending-approval and settings screens call to sign in and out. Its state is
// idle (data), loading while an action runs, or the error that ended the last action. After
// every sign-in it writes the physician's basic profile (names, e-mail, photo, flags) into
// users/{uid}, keeping the stored values where the sign-in supplies none.
class AuthController : public ActionNotifier
{
public:
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signInWithApple();
    // Account creation through the web portal (the browser continues on the portal's account page).
    QCoro::Task<> createAccount();
    QCoro::Task<> signOut();

    // The first and last name the sign-in takes from the user's display name, or else from
    // the provider's profile (`profile` none: no additional user information).
    struct Names
    {
        QString firstName;
        QString lastName;
    };
    static Names namesFrom(const QString &displayName, const std::optional<QVariantMap> &profile);

private:
    using SignInStep = std::function<QCoro::Task<std::optional<auth::UserCredential>>(AuthRepository &)>;

    QCoro::Task<> signIn(QString line, SignInStep step);
    QCoro::Task<> runSignIn(QString line, SignInStep step);
    QCoro::Task<> handleUserCredential(std::optional<auth::UserCredential> credential);
};

// Kept for the life of the process.
inline const auto authControllerProvider = NotifierProvider<AuthController>::keepAlive();

} // namespace kelvo
