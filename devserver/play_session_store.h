#pragma once
#include "account_store.h"
#include "clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>

namespace velmora::devserver {

struct PlaySession {
    QString id;
    QString accountId;
    QString gameId;
    std::optional<QString> deviceId;
    QDateTime startedAt;
    QDateTime lastSeenAt;                // start or last heartbeat
    std::optional<QDateTime> endedAt;
    std::optional<qint64> pingBefore;
    std::optional<qint64> pingAfter;
};

// Play sessions reported by the client and the usage figures built from them. A session
// that gets no heartbeat for `lapseSeconds` has lapsed: it counts until its last sign of
// life and no longer takes heartbeats.
class PlaySessionStore {
public:
    PlaySessionStore(Clock clock, int lapseSeconds = 180) : m_clock(std::move(clock)), m_lapseSeconds(lapseSeconds) {}

    const PlaySession& start(const QString& accountId, const QString& gameId, const std::optional<QString>& deviceId,
                             std::optional<qint64> pingBefore);
    // False when the account has no such session or it is no longer open.
    bool heartbeat(const QString& accountId, const QString& id);
    // Ends the session (a second end changes nothing); none when the account has no such session.
    const PlaySession* end(const QString& accountId, const QString& id, std::optional<qint64> pingAfter);
    // A finished session from the seed.
    void addPast(const QString& accountId, const QString& gameId, const QDateTime& startedAt, int minutes,
                 std::optional<qint64> pingBefore, std::optional<qint64> pingAfter);

    PlayStats stats(const QString& accountId) const;
    static QJsonObject toJson(const PlaySession& session);

private:
    PlaySession* find(const QString& accountId, const QString& id);
    bool isOpen(const PlaySession& session, const QDateTime& now) const;

    Clock m_clock;
    int m_lapseSeconds;
    std::map<QString, PlaySession> m_sessions;
    int m_next = 1;
};

}
