/*
 * Keeps play sessions in memory by id and builds per-account usage figures from them. A session is
 * open while it has no end time and its last sign of life is at most lapseSeconds old; heartbeat
 * moves that sign forward, end fixes the end time once, and stats counts each session up to its
 * end, now, or its last sign of life. Live and seeded sessions take ids from the same counter.
 */
#include "play_session_store.h"

#include <cmath>

namespace velmora::devserver {

namespace {
QJsonValue optionalNumber(const std::optional<qint64>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}
}

const PlaySession& PlaySessionStore::start(const QString& accountId, const QString& gameId,
                                           const std::optional<QString>& deviceId, std::optional<qint64> pingBefore)
{
    const QDateTime now = m_clock();
    PlaySession session;
    // Ids run ps-1, ps-2, …; addPast draws from the same counter, so live and seeded ids do not
    // clash.
    session.id = QStringLiteral("ps-%1").arg(m_next++);
    session.accountId = accountId;
    session.gameId = gameId;
    session.deviceId = deviceId;
    session.startedAt = now;
    session.lastSeenAt = now;
    session.pingBefore = pingBefore;
    return m_sessions[session.id] = session;
}

PlaySession* PlaySessionStore::find(const QString& accountId, const QString& id)
{
    const auto it = m_sessions.find(id);
    // A session of another account reads as absent.
    if (it == m_sessions.end() || it->second.accountId != accountId)
        return nullptr;
    return &it->second;
}

bool PlaySessionStore::isOpen(const PlaySession& session, const QDateTime& now) const
{
    // The boundary is inclusive: with 180 seconds, a session last seen 180 s ago is open and one
    // seen 181 s ago has lapsed.
    return !session.endedAt && session.lastSeenAt.secsTo(now) <= m_lapseSeconds;
}

bool PlaySessionStore::heartbeat(const QString& accountId, const QString& id)
{
    PlaySession* session = find(accountId, id);
    const QDateTime now = m_clock();
    if (!session || !isOpen(*session, now))
        return false;
    session->lastSeenAt = now;
    return true;
}

const PlaySession* PlaySessionStore::end(const QString& accountId, const QString& id, std::optional<qint64> pingAfter)
{
    PlaySession* session = find(accountId, id);
    if (!session)
        return nullptr;
    // A second end leaves both endedAt and pingAfter as they were.
    if (!session->endedAt) {
        const QDateTime now = m_clock();
        // A lapsed session ends where it was last seen alive.
        session->endedAt = isOpen(*session, now) ? now : session->lastSeenAt;
        session->pingAfter = pingAfter;
    }
    return session;
}

void PlaySessionStore::addPast(const QString& accountId, const QString& gameId, const QDateTime& startedAt,
                               int minutes, std::optional<qint64> pingBefore, std::optional<qint64> pingAfter)
{
    PlaySession session;
    session.id = QStringLiteral("ps-%1").arg(m_next++);
    session.accountId = accountId;
    session.gameId = gameId;
    session.startedAt = startedAt;
    // Widening to qint64 before multiplying keeps large minute counts from overflowing int.
    session.endedAt = startedAt.addSecs(qint64(minutes) * 60);
    session.lastSeenAt = *session.endedAt;
    session.pingBefore = pingBefore;
    session.pingAfter = pingAfter;
    m_sessions[session.id] = session;
}

PlayStats PlaySessionStore::stats(const QString& accountId) const
{
    const QDateTime now = m_clock();
    PlayStats stats;
    double improvementSum = 0;
    int improvementCount = 0;
    for (const auto& [id, session] : m_sessions) {
        if (session.accountId != accountId)
            continue;
        ++stats.totalSessions;
        // An open session counts until now; a lapsed one that never got an end counts only until
        // its last heartbeat.
        const QDateTime until = session.endedAt ? *session.endedAt : (isOpen(session, now) ? now : session.lastSeenAt);
        // Whole minutes, truncated: 150 s gives 2. An end before the start counts as 0 rather than
        // negative.
        stats.totalMinutes += std::max<qint64>(0, session.startedAt.secsTo(until) / 60);
        // Improvement is a percentage of the starting ping: 80 before and 60 after gives 25.0. A
        // zero pingBefore is skipped to avoid dividing by zero.
        if (session.pingBefore && session.pingAfter && *session.pingBefore > 0) {
            improvementSum += 100.0 * double(*session.pingBefore - *session.pingAfter) / double(*session.pingBefore);
            ++improvementCount;
        }
    }
    if (improvementCount > 0)
        stats.averagePingImprovement = std::round(improvementSum / improvementCount * 10.0) / 10.0;
    return stats;
}

QJsonObject PlaySessionStore::toJson(const PlaySession& session)
{
    QJsonObject out;
    out.insert(QStringLiteral("id"), session.id);
    out.insert(QStringLiteral("gameId"), session.gameId);
    out.insert(QStringLiteral("startedAt"), isoText(session.startedAt));
    out.insert(QStringLiteral("endedAt"), session.endedAt ? QJsonValue(isoText(*session.endedAt)) : QJsonValue::Null);
    out.insert(QStringLiteral("pingBefore"), optionalNumber(session.pingBefore));
    out.insert(QStringLiteral("pingAfter"), optionalNumber(session.pingAfter));
    return out;
}

}
