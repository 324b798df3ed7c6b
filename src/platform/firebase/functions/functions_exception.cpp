#include "platform/firebase/functions/functions_exception.h"

namespace kelvo::functions {

FunctionsException::FunctionsException(QString code, QString message, QVariant details)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_what(QStringLiteral("[firebase_functions/%1] %2").arg(m_code, m_message).toUtf8())
{
}

} // namespace kelvo::functions
