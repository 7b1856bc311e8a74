#pragma once
#include "platform/service_control.h"

namespace velmora::platform {

// The service control manager's engine service (the Win32 steps are in
// win32_service_control), as the platform's ServiceControl.
class WindowsServiceControl : public ServiceControl
{
public:
    std::optional<ServiceControlError> createAndStart(const QString& commandLine) override;
    void stopAndDelete() override;
    bool isRunning() override;
};

}
