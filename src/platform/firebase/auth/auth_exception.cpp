/*
 * Builds an authentication failure from a code and a message, handing CodedException the pattern
 * "[firebase_auth/%1] %2", code first.
 */
#include "platform/firebase/auth/auth_exception.h"

namespace kelvo::auth {

AuthException::AuthException(QString code, QString message)
    : CodedException(std::move(code), std::move(message), QStringLiteral("[firebase_auth/%1] %2"))
{
}

} // namespace kelvo::auth
