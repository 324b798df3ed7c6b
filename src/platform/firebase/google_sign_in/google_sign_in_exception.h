#pragma once

#include <QString>

#include <exception>

namespace kelvo {

// A failed or abandoned Google sign-in: code "canceled", "timed-out", "not-initialized",
// "server-error", "network-error", "no-id-token" or "unavailable", with a message that never
// carries a token or code.
class GoogleSignInException : public std::exception
{
public:
    GoogleSignInException(QString code, QString message);

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

} // namespace kelvo
