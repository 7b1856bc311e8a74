#pragma once
#include "platform/service_control.h"

namespace velmora::platform {

// The engine service through the service control manager: an own-process service of
// the local system account with an unrestricted service SID, started on demand.
class WindowsServiceControl : public ServiceControl
{
public:
    std::optional<ServiceControlError> createAndStart(const QString& commandLine) override;
    void stopAndDelete() override;
    bool isRunning() override;
};

}
