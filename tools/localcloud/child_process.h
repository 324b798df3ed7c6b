#pragma once

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>

namespace kelvo::localcloud {

// Makes the program that `process` starts end with the local cloud: the kernel kills it when
// the local cloud's process ends, however it ends (a TERM stops the local cloud at once,
// without unwinding the coroutines that own their QProcess objects).
inline void endWithLocalCloud(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace kelvo::localcloud
