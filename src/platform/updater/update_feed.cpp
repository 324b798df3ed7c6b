#include "platform/updater/update_feed.h"

#include "platform/async/async_error.h"
#include "platform/config/build_settings.h"
#include "platform/log/console_log.h"
#include "platform/net/http_exchange.h"
#include "platform/updater/appcast.h"
#include "platform/updater/semantic_version.h"

#include <QNetworkRequest>

namespace kelvo {

FeedResult parseAppcast(const QString &text)
{
    const Appcast appcast = readAppcast(text, appcastOperatingSystem());
    if (!appcast.enclosure)
        return {};
    return FeedResult{appcast.dsn, appcast.enclosure->version};
}

QCoro::Task<FeedResponse> readUpdateFeed(QUrl feedUrl, QNetworkAccessManager &network)
{
    const QNetworkRequest request(feedUrl);
    QCoro::Task<HttpExchangeResult> get = httpGet(network, request, kFeedTimeout);
    const HttpExchangeResult result = co_await std::move(get);
    FeedResponse response;
    response.status = result.status;
    if (result.status == 200)
        response.body = QString::fromUtf8(result.body);
    else if (!result.answered())
        response.failure = result.networkErrorText.isEmpty() ? QStringLiteral("no answer") : result.networkErrorText;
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
        if (!response.body)
            co_return FeedResult{};
        co_return parseAppcast(*response.body);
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
