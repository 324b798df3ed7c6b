/*
 * A CodedException with the sign-in code and message and this class's own text pattern.
 */
#include "platform/firebase/google_sign_in/google_sign_in_exception.h"

namespace kelvo {

GoogleSignInException::GoogleSignInException(QString code, QString message)
    : CodedException(std::move(code), std::move(message), QStringLiteral("GoogleSignInException(%1): %2"))
{
}

} // namespace kelvo
