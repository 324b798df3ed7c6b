#pragma once

#include "platform/updater/appcast.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace kelvo {

// How long a read of the update feed may take, its download and its reading together, before
// it counts as failed.
inline constexpr std::chrono::milliseconds kFeedTimeout{10000};

// What the start-up takes from the update feed: the error-report address and the latest
// version. Both absent: the feed told nothing.
struct FeedResult
{
    std::optional<QString> dsn;
    std::optional<QString> latestVersion;

    bool operator==(const FeedResult &) const = default;
};

// The feed's DSN and the sparkle:version of the enclosure chosen for this system (see
// readAppcast). A feed without any enclosure tells nothing, even when it has a DSN. Throws
// AppcastFormatError when the feed cannot be read (not well-formed, or refused by readAppcast's
// bounds).
FeedResult parseAppcast(const QByteArray &document);
FeedResult parseAppcast(const QString &text);

// One read of the feed: what it offers when it answered 200 with a readable feed; else the
// status, and why it gave nothing.
struct FeedResponse
{
    std::optional<Appcast> appcast; // answered 200, and the feed could be read
    int status = 0;                 // the HTTP status when the server answered
    QString failure;                // no answer ("the request timed out", ...), or 200 with a feed that cannot be read
};

// GETs the feed, without extra headers, and reads it; at most kMaxAppcastBytes of it are
// downloaded. The feed is read on a worker thread, so that the UI thread never waits on it, and
// the download and the reading together are bounded by kFeedTimeout on kelvo::Clock.
QCoro::Task<FeedResponse> readUpdateFeed(QUrl feedUrl, QNetworkAccessManager &network);

// Reads the feed at `feedUrl` and parses it. Never fails: a feed that answers with another
// status than 200 gives (absent, absent) silently; no answer within kFeedTimeout, a transport
// failure, or a feed that cannot be read (malformed, or refused, see readAppcast) print
// "Failed to fetch appcast: " with the reason and give (absent, absent). Without an address:
// the build settings' feed address.
QCoro::Task<FeedResult> fetchDsnAndLatestVersion();
QCoro::Task<FeedResult> fetchDsnAndLatestVersion(QUrl feedUrl);
QCoro::Task<FeedResult> fetchDsnAndLatestVersion(QUrl feedUrl, QNetworkAccessManager &network);

// The DSN error reporting starts with: the feed's when it gave one (an empty text included,
// which turns sending off), else the default.
QString reportingDsn(const FeedResult &feed, const QString &defaultDsn);

// Whether the feed asks for an update of the running version: its latest version is a valid
// semantic version strictly greater than the running one (also valid).
bool isUpdateRequired(const FeedResult &feed, const QString &runningVersion);

} // namespace kelvo
