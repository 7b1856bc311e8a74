/*
 * Counts requests under a "METHOD path" key, skipping control-surface paths under /__dev/. Once
 * maxKeys distinct keys exist, new keys are dropped while existing keys keep counting.
 */
#include "request_tally.h"

namespace velmora::devserver {

void RequestTally::count(const ApiRequest& request)
{
    if (request.path.startsWith(QLatin1String("/__dev/")))
        return;
    const QString key = request.method + QLatin1Char(' ') + request.path;
    const auto it = m_counts.find(key);
    if (it != m_counts.end())
        ++it->second;
    else if (m_counts.size() < maxKeys)
        m_counts.emplace(key, 1);
}

QJsonObject RequestTally::toJson() const
{
    QJsonObject out;
    for (const auto& [key, count] : m_counts)
        out.insert(key, count);
    return out;
}

}
