#pragma once

#include "platform/firebase/coded_exception.h"

namespace kelvo {

// A failed or abandoned Google sign-in: code "canceled", "timed-out", "not-initialized",
// "server-error", "network-error", "no-id-token" or "unavailable", with a message that never
// carries a token or code.
class GoogleSignInException : public CodedException
{
public:
    GoogleSignInException(QString code, QString message);
};

} // namespace kelvo
