#pragma once

#include "platform/updater/app_updater.h"

#include <QStringList>

namespace kelvo::test {

// A self-updater that writes each call into a log: "updater feed URL", "updater check
// foreground" (or background), "updater interval N".
class RecordingUpdater final : public AppUpdater
{
public:
    explicit RecordingUpdater(QStringList &log)
        : m_log(log)
    {
    }
    QCoro::Task<> setFeedUrl(QUrl feedUrl) override
    {
        m_log << QStringLiteral("updater feed ") + feedUrl.toString();
        co_return;
    }
    QCoro::Task<> checkForUpdates(bool inBackground) override
    {
        m_log << (inBackground ? QStringLiteral("updater check background") : QStringLiteral("updater check foreground"));
        co_return;
    }
    QCoro::Task<> setScheduledCheckInterval(int seconds) override
    {
        m_log << QStringLiteral("updater interval %1").arg(seconds);
        co_return;
    }

private:
    QStringList &m_log;
};

} // namespace kelvo::test
