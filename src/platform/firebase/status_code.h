#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// The status codes the Firebase services answer with: the gRPC codes, same numbers. Firestore
// reports them as numbers, a callable function's error as the protocol name ("NOT_FOUND"); the
// clients' exceptions spell them as the short name ("not-found").
enum class StatusCode {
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

// "permission-denied", "not-found", ...; "unknown" for a number that is no code.
QString statusCodeName(StatusCode code);

// The code of a protocol name ("PERMISSION_DENIED"); none for any other text.
std::optional<StatusCode> statusCodeFromProtocolName(const QString &name);

// True for codes that another attempt cannot change (a refused permission, a bad argument, a
// missing document); false for the transient ones (unavailable, aborted, deadline exceeded, ...).
bool isPermanentError(StatusCode code);

} // namespace kelvo
