#pragma once

#include <QByteArray>
#include <QFile>

#include <malloc.h>

namespace kelvo::test {

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// How far the process's peak resident size rises above its size at the start of the
// measurement: the peak (VmHWM) is reset to the current size when the measurement starts. Freed
// memory the allocator still holds is handed back first, so that what the measured work uses
// counts even where an earlier step freed as much.
class PeakMemory
{
public:
    PeakMemory()
    {
        malloc_trim(0);
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        if (clearRefs.open(QIODevice::WriteOnly))
            clearRefs.write("5");
        clearRefs.close();
        m_baselineKb = statusKb("VmRSS");
    }

    qint64 grownKb() const { return statusKb("VmHWM") - m_baselineKb; }
    qint64 baselineKb() const { return m_baselineKb; }

private:
    qint64 m_baselineKb = 0;
};

} // namespace kelvo::test
