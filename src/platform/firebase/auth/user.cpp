/*
 * Gives the user's text form for diagnostics, with every field in declaration order.
 */
#include "platform/firebase/auth/user.h"

namespace kelvo::auth {

QString User::describe() const
{
    return QStringLiteral("User(uid: %1, email: %2, displayName: %3, photoURL: %4, providerId: %5)")
        .arg(uid, email, displayName, photoURL, providerId);
}

} // namespace kelvo::auth
