#pragma once

#include <QString>

namespace kelvo::reporting {

// What an error report must not carry is taken out of its texts before it leaves the machine,
// by the same rule as the console lines: no tokens and no patient values. Patient values never
// go into our exception texts by rule; these filters remove what could still carry a secret or
// a patient value: the query and fragment (and any user name or password) of every address,
// Authorization values, bearer tokens, JSON Web Tokens, key=value pairs (and headers) of secret
// names, and an OAuth redirect's code and state in a query without its address.
QString scrubReportText(const QString &text);

// A route or address reduced to its path: no query, no fragment.
QString scrubRoutePath(const QString &path);

} // namespace kelvo::reporting
