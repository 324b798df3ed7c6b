/*
 * Turns the endpoint's answers into pauses by category. update reads the X-Sentry-Rate-Limits
 * groups, or on a 429 without them the Retry-After value, and stores an end time per category
 * through pause. isLimited then checks a report's categories, and the empty key that stands for
 * every category, against those end times. Retry-After is read first as seconds and then as one of
 * three HTTP date forms, and every pause is cut to kLongestPause.
 */
#include "platform/reporting/rate_limits.h"

#include "platform/reporting/report_transport.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace kelvo::reporting {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The pause of an answer that names none.
constexpr seconds kDefaultPause{60};
// Longer pauses are cut to this, which keeps the time arithmetic in range.
constexpr seconds kLongestPause{366 * 24 * 3600};

// A count of seconds as the headers write it ("60", "2.5"); nothing for anything else.
std::optional<milliseconds> parseSeconds(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty() || !(trimmed.front() >= '0' && trimmed.front() <= '9'))
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Fractions round up, so "2.5" gives 3 s, and a huge value such as 1e12 is cut to 366 days
    // before the conversion to qint64, which keeps that conversion in range.
    const double bounded = std::min(std::ceil(value), double(kLongestPause.count()));
    return std::chrono::duration_cast<milliseconds>(seconds(qint64(bounded)));
}

// An HTTP date, always in GMT: "Sun, 06 Nov 1994 08:49:37 GMT" (the one senders use today),
// "Sunday, 06-Nov-94 08:49:37 GMT" or "Sun Nov  6 08:49:37 1994".
QDateTime parseHttpDate(const QByteArray &text)
{
    const QStringList parts = QString::fromLatin1(text.simplified()).split(QLatin1Char(' '));
    const QLocale c = QLocale::c();
    QDate date;
    QString time;
    // IMF-fixdate splits into six words ("Sun," "06" "Nov" "1994" "08:49:37" "GMT"), and words 1
    // to 3 are joined back into the date.
    if (parts.size() == 6 && parts.at(0).endsWith(QLatin1Char(',')) && parts.at(5) == QLatin1String("GMT")) {
        date = c.toDate(parts.mid(1, 3).join(QLatin1Char(' ')), QStringLiteral("d MMM yyyy"));
        time = parts.at(4);
    } else if (parts.size() == 4 && parts.at(0).endsWith(QLatin1Char(',')) && parts.at(3) == QLatin1String("GMT")) {
        // RFC 850 packs the date into one word ("06-Nov-94"); a two-digit year parsed before 1970,
        // such as "25" read as 1925, is moved to 2025.
        date = c.toDate(parts.at(1), QStringLiteral("d-MMM-yy"));
        // Two-digit years lie within the last hundred years.
        if (date.isValid() && date.year() < 1970)
            date = date.addYears(100);
        time = parts.at(2);
    } else if (parts.size() == 5) {
        // simplified() folds asctime's double space in "Nov  6", so the form always gives five
        // words, with the year last.
        date = c.toDate(parts.at(1) + QLatin1Char(' ') + parts.at(2) + QLatin1Char(' ') + parts.at(4), QStringLiteral("MMM d yyyy"));
        time = parts.at(3);
    }
    // For a form that matches none of the branches, time stays empty and the QTime is invalid, so
    // the result is a null QDateTime.
    const QTime clock = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !clock.isValid())
        return {};
    return QDateTime(date, clock, QTimeZone::utc());
}

} // namespace

const QStringList &RateLimits::errorCategories()
{
    static const QStringList categories{QStringLiteral("error"), QStringLiteral("default")};
    return categories;
}

std::optional<milliseconds> RateLimits::parseRetryAfter(const QByteArray &value, const QDateTime &now)
{
    if (const std::optional<milliseconds> delay = parseSeconds(value))
        return delay;
    const QDateTime until = parseHttpDate(value);
    if (!until.isValid())
        return std::nullopt;
    // A date already past gives 0, no wait at all; a date far ahead is cut to the longest pause.
    const qint64 ms = std::clamp<qint64>(now.msecsTo(until), 0, std::chrono::duration_cast<milliseconds>(kLongestPause).count());
    return milliseconds(ms);
}

void RateLimits::update(const ReportDelivery &delivery, const QDateTime &now)
{
    // When this header is present it alone decides, even on a 429, and Retry-After is then
    // ignored.
    const QByteArray limits = delivery.rateLimits.trimmed();
    if (!limits.isEmpty()) {
        for (const QByteArray &group : limits.split(',')) {
            if (group.trimmed().isEmpty())
                continue;
            const QList<QByteArray> parts = group.trimmed().split(':');
            // For "60:error;default:key" the delay is 60 s; a missing or unreadable seconds field
            // falls back to kDefaultPause.
            const milliseconds delay = parseSeconds(parts.value(0)).value_or(kDefaultPause);
            const QDateTime until = now.addMSecs(delay.count());
            const QByteArray categories = parts.value(1).trimmed();
            // A group with no categories pauses under the empty key, which isLimited reads as
            // every category.
            if (categories.isEmpty()) {
                pause(QString(), until);
                continue;
            }
            for (const QByteArray &category : categories.split(';')) {
                // Names are stored lower-cased, and isLimited compares them exactly, so callers
                // must pass lower-case names such as those of errorCategories.
                if (!category.trimmed().isEmpty())
                    pause(QString::fromLatin1(category.trimmed()).toLower(), until);
            }
        }
        return;
    }
    if (delivery.status == 429) {
        const milliseconds delay = parseRetryAfter(delivery.retryAfter, now).value_or(kDefaultPause);
        pause(QString(), now.addMSecs(delay.count()));
    }
}

bool RateLimits::isLimited(const QStringList &categories, const QDateTime &now) const
{
    // A pause is over at exactly its end time, because the check is strictly before.
    const auto paused = [this, &now](const QString &category) {
        const auto found = m_until.constFind(category);
        return found != m_until.cend() && now < *found;
    };
    if (paused(QString()))
        return true;
    for (const QString &category : categories) {
        if (paused(category))
            return true;
    }
    return false;
}

void RateLimits::pause(const QString &category, const QDateTime &until)
{
    // insert replaces any earlier pause of the category, so a shorter new pause can end a longer
    // old one early.
    m_until.insert(category, until);
}

} // namespace kelvo::reporting
