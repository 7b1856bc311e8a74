#pragma once
#include "platform/address_watch.h"
#include "platform/service_control.h"
#include "tunnel/command_runner.h"
#include "tunnel/engine_files.h"

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

// Runs the tunnel: installs the engine's service for the tunnel "velmora" with the
// configuration file, waits until the tunnel's address is on an interface, and removes
// the service again. Checks first that the engine files beside the executable are the ones
// of this build and that the program runs elevated. Blocking system work (service control,
// file digests) runs in background workers.
class EngineService : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString engineDirectory;          // empty: the executable's folder
        QString executablePath;           // empty: the running executable
        std::optional<QList<EngineDigest>> digests; // none: the table of this build
        std::shared_ptr<platform::ServiceControl> serviceControl; // none: the platform's
        std::function<QCoro::Task<bool>()> isElevated;            // none: the platform's check
        std::function<QStringList()> interfaceAddresses;          // none: the machine's, loopback left out
        // What wakes the wait when an address comes (none: the system's watch); the listing
        // every `interfacePoll` stays as the fall-back.
        std::function<std::unique_ptr<platform::AddressWatch>()> addressWatch;
        std::chrono::milliseconds interfaceWait = std::chrono::seconds(10);
        std::chrono::milliseconds interfacePoll = std::chrono::milliseconds(400);
    };

    EngineService(CommandRunner runner, Options options, QObject* parent = nullptr);
    explicit EngineService(CommandRunner runner, QObject* parent = nullptr);

    // Returns once the tunnel's interface holds `localAddress`; throws TunnelSetupError, or
    // ConfigWriteError when the configuration file cannot be written.
    QCoro::Task<> bringUp(QString configText, QString localAddress);
    // Stops and removes the service, then the configuration file. Never throws.
    QCoro::Task<> takeDown();
    // At start-up: reads the leases an earlier run noted (before this run's first connect
    // can note its own), removes what that run left (takeDown), then releases each noted lease
    // when a release is given (a login is held); a note goes only once its release succeeded.
    using LeaseRelease = std::function<QCoro::Task<bool>(QString leaseId)>;
    QCoro::Task<> collectLeftoverTunnel(LeaseRelease release = {});
    QCoro::Task<bool> isElevated();
    // Whether the tunnel brought up is still there: the service runs and an interface holds
    // the address. Never throws; any doubt answers false.
    QCoro::Task<bool> isRunning(QString localAddress);
    // True when an interface holds the address within the wait: looks again at once when
    // an address is added, and every `interfacePoll` all the same.
    QCoro::Task<bool> waitForInterface(QString localAddress);

    // Every element in double quotes, joined by single spaces.
    static QString serviceCommandLine(const QString& executablePath, const QString& configPath);

private:
    CommandRunner m_runner;
    QString m_engineDirectory;
    QString m_executablePath;
    QList<EngineDigest> m_digests;
    std::shared_ptr<platform::ServiceControl> m_serviceControl;
    std::function<QCoro::Task<bool>()> m_isElevated;
    std::function<QStringList()> m_interfaceAddresses;
    std::function<std::unique_ptr<platform::AddressWatch>()> m_addressWatch;
    std::chrono::milliseconds m_interfaceWait;
    std::chrono::milliseconds m_interfacePoll;
};

}
