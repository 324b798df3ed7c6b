#pragma once

#include "platform/system/app_restarter.h"

#include <QDateTime>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelvo {

// Restarts by starting this program anew (same path, arguments and working folder), then leaving
// the event loop with status 0.
//
// The times of recent automatic restarts travel to the new process in the environment variable
// historyVariable (milliseconds since the epoch, comma-separated), so the bound holds across
// restarts: a crash at every start restarts 3 times, then stays up. Times are read through the
// Clock; times outside the window (also ones in the future by more than the window) are dropped.
class ProcessRestarter final : public AppRestarter
{
public:
    static constexpr char historyVariable[] = "KELVO_AUTOMATIC_RESTARTS";

    struct Launch
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
        QProcessEnvironment environment;
    };
    // Starts the new process; false when it could not be started.
    using Launcher = std::function<bool(const Launch &launch)>;
    // Ends this process's event loop with a status.
    using Exit = std::function<void(int status)>;

    // `history` is the value of historyVariable this process was started with.
    ProcessRestarter(QString history, Launch self, Launcher launcher = {}, Exit exit = {});

    bool restart() override;
    bool restartAfterError() override;

    // The automatic restarts still inside the window, oldest first.
    QList<qint64> recentAutomaticRestarts() const;

private:
    bool relaunch(const QList<qint64> &history);

    QList<qint64> m_history;
    Launch m_self;
    Launcher m_launcher;
    Exit m_exit;
};

} // namespace kelvo
