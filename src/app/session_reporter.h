#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {
class SessionsApi;
class SettingsStore;

// Tells the backend about the device and about the play session while a tunnel is up:
// start, a heartbeat every minute, end. A "session_revoked" answer ends the login.
class SessionReporter : public QObject
{
    Q_OBJECT
public:
    using RevokedHandler = std::function<void(const QString& message)>;

    SessionReporter(std::unique_ptr<SessionsApi> api, SettingsStore& store, RevokedHandler onRevoked,
                    std::chrono::milliseconds heartbeatPeriod = std::chrono::seconds(60), QObject* parent = nullptr);
    ~SessionReporter() override;

    // Registers the device in the background (fingerprint, host name, system description).
    void registerDevice(QString hostName, QString osText);

    // False when the login was revoked and the tunnel must come down.
    QCoro::Task<bool> startPlaySession(QString gameId, std::optional<int> pingBefore);
    // Never throws.
    QCoro::Task<> endPlaySession(std::optional<int> pingAfter = std::nullopt);
    void dispose();

    std::optional<QString> deviceId() const { return m_deviceId; }
    std::optional<QString> playSessionId() const { return m_playSessionId; }
    bool heartbeatRunning() const { return m_heartbeat.isActive(); }

private:
    QCoro::Task<> runRegistration(QString hostName, QString osText);
    QCoro::Task<> beat();
    // Applies the revocation rule; true when it applied.
    bool revokedBy(const std::exception& error);

    std::unique_ptr<SessionsApi> m_api;
    SettingsStore& m_store;
    RevokedHandler m_onRevoked;
    std::optional<QString> m_deviceId;
    std::optional<QString> m_playSessionId;
    QTimer m_heartbeat;
    bool m_disposed = false;
};

}
