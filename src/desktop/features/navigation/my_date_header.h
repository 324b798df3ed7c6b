#pragma once

#include "core/models/local_date_time.h"

#include <QString>

namespace kelvo {

// The day headers of the patient list. The list paints them as its sticky section headers (a
// full-width bar in the surface-container colour, the label in 16-point bold); this is what
// they say.
class MyDateHeader
{
public:
    // "Today" for today's local midnight, "Yesterday" for the instant 24 hours before it, else
    // the month and day ("March 4"), with the year when it is not the present one
    // ("December 31, 2025"). `day` is 00:00 local time of its day.
    static QString label(const LocalDateTime &day, const LocalDateTime &now);
};

} // namespace kelvo
