#include "platform/windows/windows_service_control.h"

#include "platform/windows/win32_service_control.h"

namespace velmora::platform {

std::shared_ptr<ServiceControl> makeServiceControl()
{
    return std::make_shared<WindowsServiceControl>();
}

std::optional<ServiceControlError> WindowsServiceControl::createAndStart(const QString& commandLine)
{
    const auto failure = win32::createAndStartService(commandLine.toStdWString());
    if (!failure)
        return std::nullopt;
    return ServiceControlError{QString::fromStdString(failure->message), qint64(failure->code)};
}

void WindowsServiceControl::stopAndDelete()
{
    win32::stopAndDeleteService();
}

}

namespace velmora::platform {

bool WindowsServiceControl::isRunning()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return false;
    SC_HANDLE service = OpenServiceW(manager, kName, SERVICE_QUERY_STATUS);
    if (!service) {
        CloseServiceHandle(manager);
        return false; // deleted, or never there
    }
    SERVICE_STATUS status{};
    const bool running = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return running;
}

}
