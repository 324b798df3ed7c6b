#pragma once

#include <QString>

namespace kelvo::auth {

// The signed-in Firebase user.
struct User
{
    QString uid;
    QString email;       // may be empty
    QString displayName; // may be empty
    QString photoURL;    // may be empty
    QString providerId;  // the provider of the last sign-in ("google.com", "apple.com")

    QString describe() const;

    friend bool operator==(const User &, const User &) = default;
};

} // namespace kelvo::auth
