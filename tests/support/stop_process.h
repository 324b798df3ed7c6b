#pragma once

#include <QProcess>

namespace kelvo::test {

// Ends a child program the tests started: TERM, and KILL when it has not ended within
// `graceMs`. Nothing when it is not running.
inline void stopProcess(QProcess &process, int graceMs = 3000)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace kelvo::test
