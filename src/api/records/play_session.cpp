/*
 * Reads and writes a play session. The id, game and start time are required; the end time and both
 * pings are optional.
 */
#include "api/records/play_session.h"

#include "api/json_readers.h"

namespace velmora {

PlaySession PlaySession::fromJson(const QJsonObject& json)
{
    PlaySession s;
    s.id = json::requiredText(json, QStringLiteral("id"));
    s.gameId = json::requiredText(json, QStringLiteral("gameId"));
    s.startedAt = json::requiredDateTime(json, QStringLiteral("startedAt"));
    // A start answer may lack endedAt and the pings, and they stay none.
    s.endedAt = json::optionalDateTime(json, QStringLiteral("endedAt"));
    s.pingBefore = json::optionalInt(json, QStringLiteral("pingBefore"));
    s.pingAfter = json::optionalInt(json, QStringLiteral("pingAfter"));
    return s;
}

OrderedJson PlaySession::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("gameId"), gameId);
    out.insert(QStringLiteral("startedAt"), json::dateTimeText(startedAt));
    // Optional values go through dateTimeValue and intValue, so every key is written whether or
    // not it is set, unlike PingTarget, which drops unset keys.
    out.insert(QStringLiteral("endedAt"), json::dateTimeValue(endedAt));
    out.insert(QStringLiteral("pingBefore"), json::intValue(pingBefore));
    out.insert(QStringLiteral("pingAfter"), json::intValue(pingAfter));
    return out;
}

}
