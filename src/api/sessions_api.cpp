/*
 * Sends device registration and the start, heartbeat and end of a play session as POST calls on
 * one ApiClient of the sessions area. Each body is built here as ordered JSON, and each answer
 * that carries a record becomes a Device or PlaySession. Every call goes through the same client,
 * so closing it ends all of them.
 */
#include "api/sessions_api.h"

#include "api/json_readers.h"

namespace velmora {

namespace {
// Keys go out in a fixed order: gameId, deviceId, pingBefore. The optional values pass through
// json::textValue and json::intValue rather than being left out.
OrderedJson startBody(const QString& gameId, const std::optional<QString>& deviceId, std::optional<int> pingBefore)
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("gameId"), gameId);
    body.insert(QStringLiteral("deviceId"), json::textValue(deviceId));
    body.insert(QStringLiteral("pingBefore"), json::intValue(pingBefore));
    return body;
}

// The end body always carries the pingAfter key, filled or empty, through json::intValue.
OrderedJson endBody(std::optional<int> pingAfter)
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("pingAfter"), json::intValue(pingAfter));
    return body;
}
}

SessionsApi::SessionsApi(QString token, QString baseUrl, std::optional<std::chrono::milliseconds> timeout)
    : m_client(ApiArea::sessions, std::move(token), std::move(baseUrl), timeout)
{
}

QCoro::Task<Device> SessionsApi::registerDevice(DeviceInfo info)
{
    // The object the server answers with is read straight into the Device record.
    const QJsonObject answer = co_await m_client.post(QStringLiteral("/devices"), info.toJson());
    co_return Device::fromJson(answer);
}

QCoro::Task<PlaySession> SessionsApi::startPlaySession(QString gameId, std::optional<QString> deviceId,
                                                       std::optional<int> pingBefore)
{
    const QJsonObject answer =
        co_await m_client.post(QStringLiteral("/sessions"), startBody(gameId, deviceId, pingBefore));
    co_return PlaySession::fromJson(answer);
}

QCoro::Task<> SessionsApi::heartbeat(QString playSessionId)
{
    // The heartbeat sends an empty object. The session id is joined into the path as given, for
    // example "/sessions/abc/heartbeat".
    co_await m_client.post(QStringLiteral("/sessions/") + playSessionId + QStringLiteral("/heartbeat"),
                           OrderedJson::object());
}

QCoro::Task<PlaySession> SessionsApi::endPlaySession(QString playSessionId, std::optional<int> pingAfter)
{
    // The server's final view of the session is returned, read by PlaySession::fromJson.
    const QJsonObject answer =
        co_await m_client.post(QStringLiteral("/sessions/") + playSessionId + QStringLiteral("/end"), endBody(pingAfter));
    co_return PlaySession::fromJson(answer);
}

}
