#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace kelvo {

// A failure of one of the Firebase clients: a code in the client's spelling and a message,
// neither ever carrying a token. Each client's subclass gives its own text form for what().
class CodedException : public std::exception
{
public:
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

protected:
    // `textForm` is what() before the code and message are filled in ("%1" and "%2").
    CodedException(QString code, QString message, const QString &textForm)
        : m_code(std::move(code))
        , m_message(std::move(message))
        , m_what(textForm.arg(m_code, m_message).toUtf8())
    {
    }

private:
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

} // namespace kelvo
