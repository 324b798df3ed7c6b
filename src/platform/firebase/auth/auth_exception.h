#pragma once

#include "platform/firebase/coded_exception.h"

namespace kelvo::auth {

// A failure of Firebase Authentication: a code ("invalid-credential", "network-request-failed",
// "user-token-expired", ...) and a message. Neither ever carries a token.
class AuthException : public CodedException
{
public:
    AuthException(QString code, QString message);
};

} // namespace kelvo::auth
