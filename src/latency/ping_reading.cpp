/*
 * Holds a run's attempt count, returned samples and implausible count; text() renders all three on
 * one line.
 */
#include "latency/ping_reading.h"

#include <QStringList>

namespace velmora {

PingReading::PingReading(int attempts, QList<int> samples, int implausible)
    : m_attempts(attempts)
    , m_samples(std::move(samples))
    , m_implausible(implausible)
{
}

QString PingReading::text() const
{
    QStringList values;
    for (const int sample : m_samples)
        values << QString::number(sample);
    // Each arg() fills the lowest remaining marker, so the three values land in %1, %2, %3 order.
    return QStringLiteral("PingReading(attempts: %1, samples: [%2], implausible: %3)")
        .arg(m_attempts)
        .arg(values.join(QStringLiteral(", ")))
        .arg(m_implausible);
}

}
