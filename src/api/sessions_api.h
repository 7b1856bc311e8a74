#pragma once
#include "api/api_client.h"
#include "api/records/device.h"
#include "api/records/device_info.h"
#include "api/records/play_session.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace velmora {

// Device registration and play-session reports of one login.
class SessionsApi
{
public:
    SessionsApi(QString token, QString baseUrl, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    QCoro::Task<Device> registerDevice(DeviceInfo info);
    // "deviceId" and "pingBefore" are sent as null when none.
    QCoro::Task<PlaySession> startPlaySession(QString gameId, std::optional<QString> deviceId,
                                              std::optional<int> pingBefore);
    // The answer is not read.
    QCoro::Task<> heartbeat(QString playSessionId);
    QCoro::Task<PlaySession> endPlaySession(QString playSessionId, std::optional<int> pingAfter);

    void close() { m_client.close(); }
    ApiClient& client() { return m_client; }

private:
    ApiClient m_client;
};

}
