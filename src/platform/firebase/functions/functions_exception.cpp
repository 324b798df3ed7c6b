/*
 * A CodedException with the functions' text pattern that also keeps the error's details for
 * callers.
 */
#include "platform/firebase/functions/functions_exception.h"

namespace kelvo::functions {

FunctionsException::FunctionsException(QString code, QString message, QVariant details)
    : CodedException(std::move(code), std::move(message), QStringLiteral("[firebase_functions/%1] %2"))
    , m_details(std::move(details))
{
}

} // namespace kelvo::functions
