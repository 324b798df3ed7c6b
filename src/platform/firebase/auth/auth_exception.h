#pragma once

#include <QString>

#include <exception>

namespace kelvo::auth {

// A failure of Firebase Authentication: a code ("invalid-credential", "network-request-failed",
// "user-token-expired", ...) and a message. Neither ever carries a token.
class AuthException : public std::exception
{
public:
    AuthException(QString code, QString message);

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

} // namespace kelvo::auth
