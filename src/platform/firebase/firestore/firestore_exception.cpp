/*
 * Builds the exception with the status code's name as its code, formatted "[cloud_firestore/name]
 * message".
 */
#include "platform/firebase/firestore/firestore_exception.h"

namespace kelvo::firestore {

FirestoreException::FirestoreException(ErrorCode code, QString message)
    : CodedException(statusCodeName(code), std::move(message), QStringLiteral("[cloud_firestore/%1] %2"))
    , m_status(code)
{
}

} // namespace kelvo::firestore
