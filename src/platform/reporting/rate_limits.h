#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace kelvo::reporting {

struct ReportDelivery;

// The pauses the report endpoint asked for, by data category, as the endpoint's own clients keep
// them:
// - "X-Sentry-Rate-Limits" (on any answer): groups "SECONDS:CATEGORIES:SCOPE[:REASON[:…]]"
//   separated by commas; CATEGORIES are separated by ";", and none means every category. A
//   group whose seconds cannot be read pauses for 60 s.
// - otherwise, on 429, "Retry-After" in seconds or as an HTTP date, for every category; 60 s
//   when it is missing or cannot be read.
// A newer pause of a category replaces the one before. Other answers (413 and 5xx among them)
// pause nothing.
class RateLimits
{
public:
    // The categories a report of an error belongs to: "error", and "default", the name the
    // endpoint gave events before they had categories of their own.
    static const QStringList &errorCategories();

    void update(const ReportDelivery &delivery, const QDateTime &now);
    // Whether anything of `categories` may not be sent at `now`.
    bool isLimited(const QStringList &categories, const QDateTime &now) const;

    // How long Retry-After asks to wait at `now`: whole seconds, or an HTTP date (IMF-fixdate,
    // RFC 850 or asctime form, in GMT); nothing when it is neither.
    static std::optional<std::chrono::milliseconds> parseRetryAfter(const QByteArray &value, const QDateTime &now);

private:
    void pause(const QString &category, const QDateTime &until);

    QHash<QString, QDateTime> m_until; // "": every category
};

} // namespace kelvo::reporting
