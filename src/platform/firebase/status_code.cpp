/*
 * Maps StatusCode values to the clients' names and the protocol names, and tells whether a code is
 * transient, all from one table indexed by code number. A compile-time check keeps each row at its
 * code's index, so rowOf looks a code up by index, while protocol names are found by a linear
 * scan. Numbers outside the table fall back to "unknown" and count as permanent.
 */
#include "platform/firebase/status_code.h"

#include <QLatin1StringView>

#include <array>

namespace kelvo {

namespace {

struct StatusRow
{
    StatusCode code;
    const char *name;         // the clients' spelling
    const char *protocolName; // the callable protocol's spelling
    bool transient;           // another attempt may succeed
};

// The one table of the codes, in their numeric order.
constexpr std::array<StatusRow, 17> statusTable{{
    {StatusCode::Ok, "ok", "OK", true},
    {StatusCode::Cancelled, "cancelled", "CANCELLED", true},
    {StatusCode::Unknown, "unknown", "UNKNOWN", true},
    {StatusCode::InvalidArgument, "invalid-argument", "INVALID_ARGUMENT", false},
    {StatusCode::DeadlineExceeded, "deadline-exceeded", "DEADLINE_EXCEEDED", true},
    {StatusCode::NotFound, "not-found", "NOT_FOUND", false},
    {StatusCode::AlreadyExists, "already-exists", "ALREADY_EXISTS", false},
    {StatusCode::PermissionDenied, "permission-denied", "PERMISSION_DENIED", false},
    {StatusCode::ResourceExhausted, "resource-exhausted", "RESOURCE_EXHAUSTED", true},
    {StatusCode::FailedPrecondition, "failed-precondition", "FAILED_PRECONDITION", false},
    {StatusCode::Aborted, "aborted", "ABORTED", true},
    {StatusCode::OutOfRange, "out-of-range", "OUT_OF_RANGE", false},
    {StatusCode::Unimplemented, "unimplemented", "UNIMPLEMENTED", false},
    {StatusCode::Internal, "internal", "INTERNAL", true},
    {StatusCode::Unavailable, "unavailable", "UNAVAILABLE", true},
    {StatusCode::DataLoss, "data-loss", "DATA_LOSS", false},
    {StatusCode::Unauthenticated, "unauthenticated", "UNAUTHENTICATED", true},
}};

constexpr bool inNumericOrder()
{
    for (std::size_t index = 0; index < statusTable.size(); ++index) {
        if (std::size_t(statusTable[index].code) != index)
            return false;
    }
    return true;
}
// A row added or moved out of step with the enum fails the build here.
static_assert(inNumericOrder(), "each code's row is at its number");

const StatusRow *rowOf(StatusCode code)
{
    // A number past the 17 rows, such as StatusCode(20), gets no row.
    const auto index = std::size_t(code);
    return index < statusTable.size() ? &statusTable[index] : nullptr;
}

} // namespace

QString statusCodeName(StatusCode code)
{
    const StatusRow *row = rowOf(code);
    return QString::fromLatin1(row ? row->name : "unknown");
}

std::optional<StatusCode> statusCodeFromProtocolName(const QString &name)
{
    for (const StatusRow &row : statusTable) {
        // Exact, case-sensitive match: "not_found" or "Not_Found" gets none.
        if (name == QLatin1StringView(row.protocolName))
            return row.code;
    }
    return std::nullopt;
}

bool isPermanentError(StatusCode code)
{
    const StatusRow *row = rowOf(code);
    // A number with no row counts as permanent, so callers do not retry it.
    return row ? !row->transient : true;
}

} // namespace kelvo
