#pragma once

#include <QString>

#include <exception>
#include <string>

namespace kelvo::firestore {

// The status codes of the Firestore service (the gRPC codes, same numbers).
enum class ErrorCode {
    Ok = 0,
    Cancelled = 1,
    Unknown = 2,
    InvalidArgument = 3,
    DeadlineExceeded = 4,
    NotFound = 5,
    AlreadyExists = 6,
    PermissionDenied = 7,
    ResourceExhausted = 8,
    FailedPrecondition = 9,
    Aborted = 10,
    OutOfRange = 11,
    Unimplemented = 12,
    Internal = 13,
    Unavailable = 14,
    DataLoss = 15,
    Unauthenticated = 16,
};

// "permission-denied", "not-found", ... (the codes' familiar short names).
QString errorCodeName(ErrorCode code);

// True for codes that another attempt cannot change (a refused permission, a bad argument, a
// missing document); false for the passing ones (unavailable, aborted, deadline exceeded, ...).
bool isPermanentError(ErrorCode code);

// The one error of the Firestore layer: what the service (or this client, for a malformed
// answer or a bad argument) reported.
class FirestoreException : public std::exception
{
public:
    FirestoreException(ErrorCode code, QString message);

    ErrorCode code() const { return m_code; }
    QString message() const { return m_message; }

    // "[cloud_firestore/permission-denied] message"
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    ErrorCode m_code;
    QString m_message;
    std::string m_what;
};

} // namespace kelvo::firestore
