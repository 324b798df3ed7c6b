#pragma once

#include "platform/firebase/auth/auth_credential.h"
#include "platform/firebase/auth/user.h"

#include <QVariantMap>

#include <optional>

namespace kelvo::auth {

// What the identity provider said about the user at sign-in.
struct AdditionalUserInfo
{
    QString providerId;
    bool isNewUser = false;
    QVariantMap profile; // the provider's profile claims ("email", "name", "picture", ...)
};

// The outcome of a successful sign-in.
struct UserCredential
{
    User user;
    std::optional<AdditionalUserInfo> additionalUserInfo;
    AuthCredential credential;

    // For diagnostics; leaves out every token.
    QString describe() const;
};

} // namespace kelvo::auth
