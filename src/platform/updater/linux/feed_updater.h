#pragma once

#include "platform/async/clock.h"
#include "platform/updater/app_updater.h"
#include "platform/updater/appcast.h"
#include "platform/updater/update_prompt.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace kelvo {

// The self-updater on Linux: reads the appcast, chooses the enclosure as the start-up does (the
// first for "linux", else the first), compares its sparkle:version with the running version and
// hands the outcome to the prompt. It downloads and runs nothing; the prompt's button opens the
// download page in the browser.
class FeedUpdater final : public QObject, public AppUpdater
{
    Q_OBJECT
public:
    // `network`: the one to read the feed with (the process's shared one when null).
    FeedUpdater(QString runningVersion, UpdatePrompt &prompt, QNetworkAccessManager *network = nullptr,
                QObject *parent = nullptr);

    QCoro::Task<> setFeedUrl(QUrl feedUrl) override;
    QCoro::Task<> checkForUpdates(bool inBackground) override;
    QCoro::Task<> setScheduledCheckInterval(int seconds) override;

    // Reads the feed once and tells what it offers, without showing anything.
    QCoro::Task<UpdateCheckOutcome> check();

    QUrl feedUrl() const { return m_feedUrl; }
    int scheduledCheckInterval() const { return m_intervalSeconds; }

    // Where the physician downloads an enclosure: its url (resolved against the feed's
    // address) when that is an http(s) address, else the web host that serves the feed.
    static QUrl downloadPage(const AppcastEnclosure &enclosure, const QUrl &feedUrl);

private:
    void scheduleNextCheck();

    QString m_runningVersion;
    UpdatePrompt &m_prompt;
    QNetworkAccessManager *m_network;
    QUrl m_feedUrl;
    int m_intervalSeconds = 0;
    ClockTimer m_scheduled;
};

} // namespace kelvo
