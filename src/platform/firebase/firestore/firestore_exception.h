#pragma once

#include "platform/firebase/coded_exception.h"
#include "platform/firebase/status_code.h"

#include <QString>

namespace kelvo::firestore {

// The status codes of the Firestore service (the one table of platform/firebase/status_code.h).
using ErrorCode = StatusCode;
using kelvo::isPermanentError;

// The one error of the Firestore layer: what the service (or this client, for a malformed
// answer or a bad argument) reported. what() and toString() read
// "[cloud_firestore/permission-denied] message".
class FirestoreException : public CodedException
{
public:
    FirestoreException(ErrorCode code, QString message);

    // The status code; CodedException::code() holds its name ("permission-denied").
    ErrorCode code() const { return m_status; }
    QString toString() const { return QString::fromUtf8(what()); }

private:
    ErrorCode m_status;
};

} // namespace kelvo::firestore
