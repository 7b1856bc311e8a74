#pragma once
#include <QtGlobal>

namespace velmora::bench {

// CPU time and resident memory of one running process, read from /proc.
class ProcessMeter
{
public:
    explicit ProcessMeter(qint64 pid) : m_pid(pid) {}

    // User plus system time so far, in seconds; negative when the process is gone.
    double cpuSeconds() const;
    // Resident set size in MiB; negative when the process is gone.
    double residentMiB() const;

private:
    qint64 m_pid;
};

}
