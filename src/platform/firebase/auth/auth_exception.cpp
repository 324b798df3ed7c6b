#include "platform/firebase/auth/auth_exception.h"

namespace kelvo::auth {

AuthException::AuthException(QString code, QString message)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_what(QStringLiteral("[firebase_auth/%1] %2").arg(m_code, m_message).toUtf8())
{
}

} // namespace kelvo::auth
