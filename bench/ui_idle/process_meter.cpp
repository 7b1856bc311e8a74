/*
 * Reads the CPU time and resident memory of the stored pid straight from its Linux /proc files on
 * each call, with nothing cached. A file that cannot be opened or a line it cannot parse gives −1.
 */
#include "process_meter.h"

#include <QFile>
#include <QList>
#include <unistd.h>

namespace velmora::bench {

double ProcessMeter::cpuSeconds() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces; the fields after it are counted from its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // After the split, index 0 is the state field, so indices 11 and 12 are utime and stime. Fewer
    // than 13 fields means the line is too short to hold them.
    if (fields.size() < 13)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble(); // utime, stime
    // Ticks are converted with the system clock rate: for example 250 ticks at 100 per second give
    // 2.5 seconds.
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

double ProcessMeter::residentMiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // VmRSS is given in kB, so "VmRSS:   20480 kB" gives 20480 / 1024 = 20 MiB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

}
