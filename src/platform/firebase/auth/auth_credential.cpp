/*
 * Builds provider credentials and describes them for diagnostics without revealing their token
 * values.
 */
#include "platform/firebase/auth/auth_credential.h"

namespace kelvo::auth {

AuthCredential AuthCredential::google(const QString &idToken, const QString &accessToken)
{
    // A Google credential is the generic OAuth form with the provider id fixed.
    return oauth(QStringLiteral("google.com"), idToken, accessToken);
}

AuthCredential AuthCredential::oauth(const QString &providerId, const QString &idToken, const QString &accessToken)
{
    return AuthCredential{providerId, idToken, accessToken};
}

QString AuthCredential::describe() const
{
    // An empty token prints as "none" and any other as "<hidden>", so output shows only whether
    // each token is present.
    const auto presence = [](const QString &token) { return token.isEmpty() ? QStringLiteral("none") : QStringLiteral("<hidden>"); };
    return QStringLiteral("AuthCredential(providerId: %1, idToken: %2, accessToken: %3)")
        .arg(providerId, presence(idToken), presence(accessToken));
}

} // namespace kelvo::auth
