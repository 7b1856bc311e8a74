#pragma once
#include <QString>
#include <memory>
#include <optional>

namespace velmora::platform {

// What went wrong creating or starting the engine service; `code` is the system's error
// number, 0 when there is none.
struct ServiceControlError
{
    QString message;
    qint64 code = 0;

    QString text() const;
};

// The engine's service: the program's executable started as the tunnel's host. Both calls
// block (the host may take seconds to stop), so they run in background workers.
class ServiceControl
{
public:
    static constexpr auto kServiceName = "velmora";
    static constexpr auto kDisplayName = "Velmora Engine";
    // The executable's argument that makes it the service's host.
    static constexpr auto kHostArgument = "--velmora-engine-service";

    virtual ~ServiceControl() = default;

    // Removes an earlier service of the same name first, then installs and starts one
    // with this command line (every element in double quotes).
    virtual std::optional<ServiceControlError> createAndStart(const QString& commandLine) = 0;
    // Stops the service (waiting up to 10 s for it) and removes it; gives up silently.
    virtual void stopAndDelete() = 0;
    // Whether the service is there and running (its host has not died); false on any doubt.
    virtual bool isRunning() = 0;
};

// The implementation of this platform.
std::shared_ptr<ServiceControl> makeServiceControl();

}
