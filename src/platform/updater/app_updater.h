#pragma once

#include <QUrl>

#include <QCoro/QCoroTask>

namespace kelvo {

// The self-updater of the application: reads the update feed and tells the physician when a
// newer version is offered. It never downloads or runs anything itself.
class AppUpdater
{
public:
    virtual ~AppUpdater() = default;

    // The address of the update feed (appcast) to check.
    virtual QCoro::Task<> setFeedUrl(QUrl feedUrl) = 0;
    // Checks the feed now. In the foreground the updater always shows what it found (a newer
    // version, up to date, or that the check failed); in the background only a newer version.
    virtual QCoro::Task<> checkForUpdates(bool inBackground) = 0;
    // Checks in the background every `seconds`; 0 turns scheduled checks off.
    virtual QCoro::Task<> setScheduledCheckInterval(int seconds) = 0;
};

} // namespace kelvo
