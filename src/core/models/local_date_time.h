#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <compare>

namespace kelvo {

// An instant shown in the machine's local time, held at microsecond precision (the precision
// of the database's time stamps; QDateTime keeps only milliseconds).
class LocalDateTime
{
public:
    LocalDateTime() = default; // the Unix epoch

    static LocalDateTime fromMicrosecondsSinceEpoch(qint64 microseconds);
    static LocalDateTime fromQDateTime(const QDateTime &dateTime); // must be valid
    static LocalDateTime now();                                    // read through kelvo::Clock

    qint64 microsecondsSinceEpoch() const { return m_micros; }

    // Local time at millisecond precision (the microseconds below a millisecond are dropped,
    // rounding towards the past).
    QDateTime toQDateTime() const;

    // "2024-03-05T14:07:09.123" or, with microseconds, "2024-03-05T14:07:09.123456"
    // (ISO 8601 local time, no offset).
    QString toIso8601() const;

    // The text form: "2024-03-05 14:07:09.123456", as toIso8601 with a blank for the "T".
    QString toString() const;

    friend bool operator==(const LocalDateTime &, const LocalDateTime &) = default;
    friend auto operator<=>(const LocalDateTime &, const LocalDateTime &) = default;
    friend size_t qHash(const LocalDateTime &dateTime, size_t seed = 0) noexcept
    {
        return ::qHash(dateTime.m_micros, seed);
    }

private:
    explicit LocalDateTime(qint64 micros) : m_micros(micros) {}
    QString format(QChar separator) const;

    qint64 m_micros = 0;
};

} // namespace kelvo
