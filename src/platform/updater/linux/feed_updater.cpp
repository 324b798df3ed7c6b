/*
 * Checks the update feed and tells the prompt what it found, either on request or from a repeating
 * timer. check() downloads and parses the feed, then compares the offered version with the running
 * one and builds an UpdateCheckOutcome. checkForUpdates shows that outcome, but in the background
 * only when an update is available. The download page is the enclosure's address resolved against
 * the feed when it is a web address, otherwise the feed host's root.
 */
#include "platform/updater/linux/feed_updater.h"

#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"
#include "platform/net/http_exchange.h"
#include "platform/updater/semantic_version.h"
#include "platform/updater/update_feed.h"

#include <QPointer>

namespace kelvo {

namespace {

bool isWebAddress(const QUrl &url)
{
    // A web address needs a host, so "https:" alone or a file address fails.
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// No enclosure or an unparsable version gives FeedUnreadable; only a strictly higher offered
// version is an update, so "1.3.0" over "1.2.9" qualifies and an equal one is up to date.
UpdateCheckOutcome outcomeOf(const Appcast &appcast, const QString &runningVersion, const QUrl &feedUrl)
{
    UpdateCheckOutcome outcome;
    outcome.runningVersion = runningVersion;
    if (!appcast.enclosure) {
        outcome.kind = UpdateCheckOutcome::Kind::FeedUnreadable;
        return outcome;
    }
    outcome.offeredVersion = appcast.enclosure->version.value_or(QString());
    const std::optional<SemanticVersion> offered = SemanticVersion::parse(outcome.offeredVersion);
    const std::optional<SemanticVersion> running = SemanticVersion::parse(runningVersion);
    if (!offered || !running)
        outcome.kind = UpdateCheckOutcome::Kind::FeedUnreadable;
    else if (*offered > *running) {
        outcome.kind = UpdateCheckOutcome::Kind::UpdateAvailable;
        outcome.downloadPage = FeedUpdater::downloadPage(*appcast.enclosure, feedUrl);
    } else
        outcome.kind = UpdateCheckOutcome::Kind::UpToDate;
    return outcome;
}

} // namespace

FeedUpdater::FeedUpdater(QString runningVersion, UpdatePrompt &prompt, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_runningVersion(std::move(runningVersion))
    , m_prompt(prompt)
    , m_network(network)
{
}

QCoro::Task<> FeedUpdater::setFeedUrl(QUrl feedUrl)
{
    m_feedUrl = std::move(feedUrl);
    co_return;
}

QCoro::Task<UpdateCheckOutcome> FeedUpdater::check()
{
    // Copied before the first suspension, so a setFeedUrl call during the check does not change
    // which feed this check reads.
    const QUrl feedUrl = m_feedUrl;
    const QString runningVersion = m_runningVersion;
    // Without a network manager of its own the updater uses the shared one.
    QNetworkAccessManager &network = m_network ? *m_network : sharedNetworkAccessManager();
    UpdateCheckOutcome outcome;
    outcome.runningVersion = runningVersion;
    QCoro::Task<FeedResponse> read = readUpdateFeed(feedUrl, network);
    const FeedResponse response = co_await std::move(read);
    // Three cases: a parsed feed; status 200 with a body that cannot be read; or no answer, which
    // leaves kind at its default and logs the failure or the status.
    if (response.appcast) {
        outcome = outcomeOf(*response.appcast, runningVersion, feedUrl);
    } else if (response.status == 200) {
        consoleLog(QStringLiteral("Update check: the feed cannot be read: ") + response.failure);
        outcome.kind = UpdateCheckOutcome::Kind::FeedUnreadable;
    } else {
        consoleLog(QStringLiteral("Update check: the feed did not answer: ")
                   + (response.failure.isEmpty() ? QStringLiteral("status %1").arg(response.status) : response.failure));
    }
    co_return outcome;
}

QCoro::Task<> FeedUpdater::checkForUpdates(bool inBackground)
{
    // The updater may be destroyed while the check is running; the guard then skips the prompt.
    QPointer<FeedUpdater> self(this);
    QCoro::Task<UpdateCheckOutcome> checking = check();
    const UpdateCheckOutcome outcome = co_await std::move(checking);
    if (!self)
        co_return;
    if (!inBackground || outcome.kind == UpdateCheckOutcome::Kind::UpdateAvailable)
        m_prompt.show(outcome);
}

QCoro::Task<> FeedUpdater::setScheduledCheckInterval(int seconds)
{
    // Negative intervals are clamped to 0, which turns checks off.
    m_intervalSeconds = qMax(0, seconds);
    scheduleNextCheck();
    co_return;
}

void FeedUpdater::scheduleNextCheck()
{
    // Cancelled first, so at most one scheduled check is pending.
    m_scheduled.cancel();
    if (m_intervalSeconds <= 0)
        return;
    // The callback schedules the next check before starting this one, so checking continues
    // whatever this check does.
    m_scheduled = Clock::instance().startTimer(std::chrono::seconds(m_intervalSeconds), [this] {
        scheduleNextCheck();
        runDetached(checkForUpdates(true));
    });
}

QUrl FeedUpdater::downloadPage(const AppcastEnclosure &enclosure, const QUrl &feedUrl)
{
    if (!enclosure.url.isEmpty()) {
        const QUrl resolved = feedUrl.resolved(enclosure.url);
        if (isWebAddress(resolved))
            return resolved;
    }
    // The fallback is the feed's own scheme, host and port with path "/"; a feed without a port
    // leaves the port unset.
    QUrl host;
    host.setScheme(feedUrl.scheme());
    host.setHost(feedUrl.host());
    host.setPort(feedUrl.port());
    host.setPath(QStringLiteral("/"));
    return host;
}

} // namespace kelvo
