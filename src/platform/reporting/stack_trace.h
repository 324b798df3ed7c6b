#pragma once

#include "platform/reporting/report_event.h"

#include <QList>

#include <exception>
#include <optional>

namespace kelvo::reporting {

// The return addresses of a stack, innermost first.
using StackAddresses = QList<quintptr>;

// The stack of the function that calls this, from that function outwards.
StackAddresses captureStack();

// The stack at the throw that made `exception`, when the process recorded it (every throw of a
// class object is recorded; the last few dozen are kept). Nothing for an exception made without
// a throw (std::make_exception_ptr) or one whose record was overwritten.
std::optional<StackAddresses> throwSiteStack(const std::exception_ptr &exception);

// The frames in report order (outermost first). With `withModules`, each frame names the
// loaded object it lies in (package and module).
QList<StackFrame> symbolizeStack(const StackAddresses &addresses, bool withModules);

// The exception's class, demangled ("std::runtime_error"); "unknown" when there is none.
QString exceptionTypeName(const std::exception_ptr &exception);

} // namespace kelvo::reporting
