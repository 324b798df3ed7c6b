/*
 * Holds an instant as microseconds since the epoch and shows it in local time. Converting to
 * QDateTime floors to the millisecond. format prints milliseconds through QDateTime and adds three
 * more digits only when the sub-millisecond part is nonzero.
 */
#include "core/models/local_date_time.h"

#include "platform/async/clock.h"

#include <QDate>
#include <QTime>

namespace kelvo {

namespace {

// Floor division, so that instants before the epoch split into a millisecond and a
// non-negative remainder.
qint64 floorDiv(qint64 a, qint64 b)
{
    // For floorDiv(-1500, 1000), C++ truncates to -1 with remainder -500. The remainder is nonzero
    // and the signs differ, so q becomes -2, leaving a remainder of +500.
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QString digits(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QString yearText(int year)
{
    // Four-digit years are zero-padded: 5 gives "0005" and -44 gives "-0044". Wider years get six
    // digits and an explicit sign: 12345 gives "+012345".
    if (year >= -9999 && year <= 9999) {
        const QString sign = year < 0 ? QStringLiteral("-") : QString();
        return sign + digits(qAbs(year), 4);
    }
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits(qAbs(year), 6);
}

} // namespace

LocalDateTime LocalDateTime::fromMicrosecondsSinceEpoch(qint64 microseconds)
{
    return LocalDateTime(microseconds);
}

LocalDateTime LocalDateTime::fromQDateTime(const QDateTime &dateTime)
{
    // The milliseconds are scaled by 1000, so an instant made this way never has a sub-millisecond
    // part.
    return LocalDateTime(dateTime.toMSecsSinceEpoch() * 1000);
}

LocalDateTime LocalDateTime::now()
{
    return fromQDateTime(Clock::instance().now());
}

QDateTime LocalDateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_micros, 1000));
}

QString LocalDateTime::format(QChar separator) const
{
    const qint64 millis = floorDiv(m_micros, 1000);
    // Because floorDiv is used, this is always 0 to 999. For -1500 µs, millis is -2 and the
    // remainder is -1500 + 2000 = 500.
    const int subMillisecond = int(m_micros - millis * 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis);
    const QDate date = local.date();
    const QTime time = local.time();
    QString text = yearText(date.year()) + QLatin1Char('-') + digits(date.month(), 2) + QLatin1Char('-')
                   + digits(date.day(), 2) + separator + digits(time.hour(), 2) + QLatin1Char(':')
                   + digits(time.minute(), 2) + QLatin1Char(':') + digits(time.second(), 2)
                   + QLatin1Char('.') + digits(time.msec(), 3);
    // An instant 9.123456 s past the minute prints ".123" and then "456"; 9.123000 s prints only
    // ".123".
    if (subMillisecond != 0)
        text += digits(subMillisecond, 3);
    return text;
}

QString LocalDateTime::toIso8601() const
{
    return format(QLatin1Char('T'));
}

QString LocalDateTime::toString() const
{
    return format(QLatin1Char(' '));
}

} // namespace kelvo
