#pragma once

#include <QDateTime>
#include <QString>

namespace kelvo::reporting {

// A time as error reports write it: RFC 3339 in UTC with milliseconds ("2025-01-06T09:00:00.000Z").
inline QString reportTimestamp(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace kelvo::reporting
