/*
 * Relaunches this program with the same path, arguments, working folder and environment, then ends
 * the event loop. The times of recent automatic restarts are read from historyVariable once at
 * creation, filtered against the Clock on each use, and written into the new process's
 * environment. restartAfterError adds the current time and refuses once automaticRestartLimit
 * times fall inside the window; restart() passes the recent times on without adding one. The
 * launcher and exit can be injected; by default they are a detached QProcess and
 * QCoreApplication::exit.
 */
#include "platform/system/linux/process_restarter.h"

#include "platform/async/clock.h"
#include "platform/log/console_log.h"
#include "platform/system/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <algorithm>

namespace kelvo {

namespace {

// The window in milliseconds, the unit of the stored times, so it compares directly with a
// difference of epoch milliseconds.
constexpr qint64 windowMs = qint64(AppRestarter::automaticRestartWindowSeconds) * 1000;

// Items that are not integers are skipped, and only the newest automaticRestartLimit are kept;
// with a limit of 3, "4,x,1,,3,2" sorts to [1,2,3,4] and returns [2,3,4].
QList<qint64> parseHistory(const QString &text)
{
    QList<qint64> times;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 time = item.trimmed().toLongLong(&ok);
        if (ok)
            times << time;
    }
    // A long or tampered value must not grow without end: only the newest few can matter.
    std::sort(times.begin(), times.end());
    return times.mid(std::max<qsizetype>(0, times.size() - AppRestarter::automaticRestartLimit));
}

// The inverse of parseHistory: [1000,2000] becomes "1000,2000".
QString formatHistory(const QList<qint64> &times)
{
    QStringList items;
    for (qint64 time : times)
        items << QString::number(time);
    return items.join(QLatin1Char(','));
}

// The default launcher; standard input comes from the null device, so the new process never reads
// this one's input.
bool startDetached(const ProcessRestarter::Launch &launch)
{
    QProcess process;
    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
    process.setWorkingDirectory(launch.workingDirectory);
    process.setProcessEnvironment(launch.environment);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace

// Empty launcher or exit functions are replaced by the defaults, so only tests need to pass them.
ProcessRestarter::ProcessRestarter(QString history, Launch self, Launcher launcher, Exit exit)
    : m_history(parseHistory(history))
    , m_self(std::move(self))
    , m_launcher(launcher ? std::move(launcher) : Launcher(startDetached))
    , m_exit(exit ? std::move(exit) : Exit([](int status) { QCoreApplication::exit(status); }))
{
}

// std::abs also drops times too far in the future; with a 60 s window and now at 100000 ms, 50000
// and 140000 are kept and 30000 is dropped.
QList<qint64> ProcessRestarter::recentAutomaticRestarts() const
{
    const qint64 now = Clock::instance().now().toMSecsSinceEpoch();
    QList<qint64> recent;
    for (qint64 time : m_history) {
        if (std::abs(now - time) < windowMs)
            recent << time;
    }
    return recent;
}

bool ProcessRestarter::restart()
{
    // Carries the recent automatic restarts on without counting this one, so a requested restart
    // neither resets nor spends the bound.
    return relaunch(recentAutomaticRestarts());
}

bool ProcessRestarter::restartAfterError()
{
    // With a limit of 3 and two recent times, the current time is added and three are passed on;
    // the next restartAfterError in the new process sees three and refuses.
    QList<qint64> recent = recentAutomaticRestarts();
    if (recent.size() >= automaticRestartLimit) {
        consoleLog(QStringLiteral("Not restarting the application: it restarted automatically %1 times within %2 s")
                       .arg(automaticRestartLimit)
                       .arg(automaticRestartWindowSeconds));
        return false;
    }
    recent << Clock::instance().now().toMSecsSinceEpoch();
    return relaunch(recent);
}

bool ProcessRestarter::relaunch(const QList<qint64> &history)
{
    // A copy, so m_self stays unchanged as the template for any later relaunch.
    Launch launch = m_self;
    if (history.isEmpty())
        launch.environment.remove(QString::fromLatin1(historyVariable));
    else
        launch.environment.insert(QString::fromLatin1(historyVariable), formatHistory(history));
    // The new process starts while this one still holds the single-instance lock: it waits for it.
    launch.environment.insert(QString::fromLatin1(SingleInstance::restartVariable),
                              QString::number(QCoreApplication::applicationPid()));
    // On failure m_history is left as it was and this process keeps running.
    if (!m_launcher(launch)) {
        consoleLog(QStringLiteral("Restarting the application failed: could not start ") + launch.program);
        return false;
    }
    m_history = history;
    // exit(), not quit(): quit() first asks every window to close, which a window that prevents
    // closing refuses.
    m_exit(0);
    return true;
}

std::shared_ptr<AppRestarter> createAppRestarter()
{
    // Read before it is unset; the environment captured below then lacks the variable, and
    // relaunch sets it only when there is history.
    const QString history = qEnvironmentVariable(ProcessRestarter::historyVariable);
    // Programs this one starts (a browser, a settings program) do not carry the count on.
    qunsetenv(ProcessRestarter::historyVariable);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    ProcessRestarter::Launch self{QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1),
                                  QDir::currentPath(), environment};
    return std::make_shared<ProcessRestarter>(history, std::move(self));
}

} // namespace kelvo
