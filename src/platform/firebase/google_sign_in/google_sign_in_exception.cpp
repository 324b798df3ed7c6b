#include "platform/firebase/google_sign_in/google_sign_in_exception.h"

namespace kelvo {

GoogleSignInException::GoogleSignInException(QString code, QString message)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_what(QStringLiteral("GoogleSignInException(%1): %2").arg(m_code, m_message).toUtf8())
{
}

} // namespace kelvo
