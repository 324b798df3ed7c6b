/*
 * Turns a day's local midnight into "Today", "Yesterday", "March 4" or "December 31, 2025",
 * relative to now.
 */
#include "desktop/features/navigation/my_date_header.h"

#include <QDateTime>
#include <QLocale>

namespace kelvo {

QString MyDateHeader::label(const LocalDateTime &day, const LocalDateTime &now)
{
    // Today's local midnight is computed from now; day is compared to it exactly, so a day value
    // not at midnight matches neither.
    const QDateTime today = now.toQDateTime().toLocalTime().date().startOfDay();
    const QDateTime local = day.toQDateTime().toLocalTime();
    if (local == today)
        return QStringLiteral("Today");
    if (local == today.addSecs(-86400))
        return QStringLiteral("Yesterday");
    // The application speaks en-US only.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate date = local.date();
    // For example, with now in 2026, a day of 2026-03-04 gives "March 4" and 2025-12-31 gives
    // "December 31, 2025".
    if (date.year() == today.date().year())
        return english.toString(date, QStringLiteral("MMMM d"));
    return english.toString(date, QStringLiteral("MMMM d, yyyy"));
}

} // namespace kelvo
