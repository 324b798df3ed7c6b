#include "platform/updater/update_feed.h"

#include "platform/async/async_error.h"
#include "platform/async/clock.h"
#include "platform/async/one_shot_event.h"
#include "platform/async/outstanding_request.h"
#include "platform/config/build_settings.h"
#include "platform/log/console_log.h"
#include "platform/net/http_exchange.h"
#include "platform/updater/semantic_version.h"

#include <QFutureWatcher>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvo {

namespace {

FeedResult feedResultOf(const Appcast &appcast)
{
    if (!appcast.enclosure)
        return {};
    return FeedResult{appcast.dsn, appcast.enclosure->version};
}

// What reading a feed's bytes gave: the appcast, or why there is none.
struct AppcastReading
{
    std::optional<Appcast> appcast;
    QString failure;
};

// Runs on a worker thread: touches nothing but its argument.
AppcastReading readAppcastBytes(const QByteArray &document)
{
    AppcastReading reading;
    try {
        reading.appcast = readAppcast(document, appcastOperatingSystem());
    } catch (...) {
        reading.failure = describeException(std::current_exception());
    }
    return reading;
}

// Reads the feed's bytes on a worker thread and waits for it at most `bound` on the Clock.
QCoro::Task<AppcastReading> readAppcastInBackground(QByteArray document, std::chrono::milliseconds bound)
{
    // While the worker reads, the reading stands for an answer still on its way: a test's
    // manual clock does not move past the bound meanwhile.
    const OutstandingRequest outstanding;
    QFuture<AppcastReading> reading = QtConcurrent::run(readAppcastBytes, std::move(document));
    OneShotEvent done;
    QFutureWatcher<AppcastReading> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &done, &OneShotEvent::fire);
    watcher.setFuture(reading);
    Clock::instance().singleShot(bound, &done, [&done] { done.fire(); });
    co_await done.wait();
    if (!reading.isFinished()) {
        // The worker ends by itself (the feed's size and nesting bound it); its result is dropped.
        AppcastReading late;
        late.failure = QStringLiteral("reading the feed took longer than %1 s")
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(kFeedTimeout).count());
        co_return late;
    }
    co_return reading.result();
}

} // namespace

FeedResult parseAppcast(const QByteArray &document)
{
    return feedResultOf(readAppcast(document, appcastOperatingSystem()));
}

FeedResult parseAppcast(const QString &text)
{
    return feedResultOf(readAppcast(text, appcastOperatingSystem()));
}

QCoro::Task<FeedResponse> readUpdateFeed(QUrl feedUrl, QNetworkAccessManager &network)
{
    const QDateTime started = Clock::instance().now();
    const QNetworkRequest request(feedUrl);
    QCoro::Task<HttpExchangeResult> get = httpGet(network, request, kFeedTimeout, kMaxAppcastBytes);
    HttpExchangeResult result = co_await std::move(get);
    FeedResponse response;
    response.status = result.status;
    if (!result.answered()) {
        response.failure = result.networkErrorText.isEmpty() ? QStringLiteral("no answer") : result.networkErrorText;
        co_return response;
    }
    if (result.status != 200)
        co_return response;
    if (result.bodyTooLarge) {
        response.failure = QStringLiteral("the feed is larger than %1 MiB").arg(kMaxAppcastBytes / (1024 * 1024));
        co_return response;
    }
    // The reading gets what the download left of the bound.
    const std::chrono::milliseconds spent(started.msecsTo(Clock::instance().now()));
    const std::chrono::milliseconds left = std::max(kFeedTimeout - spent, std::chrono::milliseconds(0));
    QCoro::Task<AppcastReading> reading = readAppcastInBackground(std::move(result.body), left);
    AppcastReading read = co_await std::move(reading);
    response.appcast = std::move(read.appcast);
    response.failure = std::move(read.failure);
    co_return response;
}

QCoro::Task<FeedResult> fetchDsnAndLatestVersion()
{
    return fetchDsnAndLatestVersion(BuildSettings::current().feedUrl);
}

QCoro::Task<FeedResult> fetchDsnAndLatestVersion(QUrl feedUrl)
{
    return fetchDsnAndLatestVersion(std::move(feedUrl), sharedNetworkAccessManager());
}

QCoro::Task<FeedResult> fetchDsnAndLatestVersion(QUrl feedUrl, QNetworkAccessManager &network)
{
    try {
        QCoro::Task<FeedResponse> read = readUpdateFeed(feedUrl, network);
        const FeedResponse response = co_await std::move(read);
        if (!response.failure.isEmpty()) {
            consoleLog(QStringLiteral("Failed to fetch appcast: ") + response.failure);
            co_return FeedResult{};
        }
        if (!response.appcast)
            co_return FeedResult{};
        co_return feedResultOf(*response.appcast);
    } catch (...) {
        consoleLog(QStringLiteral("Failed to fetch appcast: ") + describeException(std::current_exception()));
    }
    co_return FeedResult{};
}

QString reportingDsn(const FeedResult &feed, const QString &defaultDsn)
{
    return feed.dsn.value_or(defaultDsn);
}

bool isUpdateRequired(const FeedResult &feed, const QString &runningVersion)
{
    return isNewerVersion(feed.latestVersion, runningVersion);
}

} // namespace kelvo
