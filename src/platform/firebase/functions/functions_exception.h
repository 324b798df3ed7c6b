#pragma once

#include <QString>
#include <QVariant>

#include <exception>

namespace kelvo::functions {

// A failed callable-function call: the code is the function's error status in the client's
// spelling ("not-found", "invalid-argument", "deadline-exceeded", "internal", ...), or
// "invalid-response" when the answer was not what the caller expects.
class FunctionsException : public std::exception
{
public:
    FunctionsException(QString code, QString message, QVariant details = {});

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QVariant &details() const { return m_details; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
    QByteArray m_what;
};

} // namespace kelvo::functions
