#pragma once

#include <QString>

namespace kelvo::auth {

// A provider's proof of identity, exchanged for a Firebase session by signInWithCredential.
struct AuthCredential
{
    QString providerId; // "google.com", "apple.com", ...
    QString idToken;
    QString accessToken; // may be empty

    static AuthCredential google(const QString &idToken, const QString &accessToken = {});
    static AuthCredential oauth(const QString &providerId, const QString &idToken, const QString &accessToken = {});

    // For diagnostics: the provider and which tokens are present, never the tokens.
    QString describe() const;
};

} // namespace kelvo::auth
