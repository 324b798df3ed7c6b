#include "platform/firebase/firestore/firestore_exception.h"

namespace kelvo::firestore {

QString errorCodeName(ErrorCode code)
{
    switch (code) {
    case ErrorCode::Ok: return QStringLiteral("ok");
    case ErrorCode::Cancelled: return QStringLiteral("cancelled");
    case ErrorCode::Unknown: return QStringLiteral("unknown");
    case ErrorCode::InvalidArgument: return QStringLiteral("invalid-argument");
    case ErrorCode::DeadlineExceeded: return QStringLiteral("deadline-exceeded");
    case ErrorCode::NotFound: return QStringLiteral("not-found");
    case ErrorCode::AlreadyExists: return QStringLiteral("already-exists");
    case ErrorCode::PermissionDenied: return QStringLiteral("permission-denied");
    case ErrorCode::ResourceExhausted: return QStringLiteral("resource-exhausted");
    case ErrorCode::FailedPrecondition: return QStringLiteral("failed-precondition");
    case ErrorCode::Aborted: return QStringLiteral("aborted");
    case ErrorCode::OutOfRange: return QStringLiteral("out-of-range");
    case ErrorCode::Unimplemented: return QStringLiteral("unimplemented");
    case ErrorCode::Internal: return QStringLiteral("internal");
    case ErrorCode::Unavailable: return QStringLiteral("unavailable");
    case ErrorCode::DataLoss: return QStringLiteral("data-loss");
    case ErrorCode::Unauthenticated: return QStringLiteral("unauthenticated");
    }
    return QStringLiteral("unknown");
}

bool isPermanentError(ErrorCode code)
{
    switch (code) {
    case ErrorCode::Ok:
    case ErrorCode::Cancelled:
    case ErrorCode::Unknown:
    case ErrorCode::DeadlineExceeded:
    case ErrorCode::ResourceExhausted:
    case ErrorCode::Internal:
    case ErrorCode::Unavailable:
    case ErrorCode::Unauthenticated:
    case ErrorCode::Aborted:
        return false;
    default:
        return true;
    }
}

FirestoreException::FirestoreException(ErrorCode code, QString message)
    : m_code(code)
    , m_message(std::move(message))
    , m_what(toString().toStdString())
{
}

QString FirestoreException::toString() const
{
    return QStringLiteral("[cloud_firestore/%1] %2").arg(errorCodeName(m_code), m_message);
}

} // namespace kelvo::firestore
