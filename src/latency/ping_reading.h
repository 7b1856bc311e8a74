#pragma once
#include <QList>
#include <QString>

namespace velmora {

// The result of a run of probes: how many were started, the round trips that came back
// (whole milliseconds, each at least 1, in arrival order) and the TCP connects too fast
// to be real.
class PingReading
{
public:
    PingReading() = default;
    PingReading(int attempts, QList<int> samples, int implausible = 0);

    int attempts() const { return m_attempts; }
    const QList<int>& samples() const { return m_samples; }
    int implausible() const { return m_implausible; }
    int lost() const { return m_attempts - int(m_samples.size()) - m_implausible; }

    // "PingReading(attempts: 4, samples: [12, 13], implausible: 0)"
    QString text() const;

    bool operator==(const PingReading&) const = default;

private:
    int m_attempts = 0;
    QList<int> m_samples;
    int m_implausible = 0;
};

}
