#include "platform/windows/windows_service_control.h"

#include <windows.h>
#include <winsvc.h>

#include <string>

namespace velmora::platform {

namespace {

constexpr DWORD kManagerCreateAccess = SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE; // 3
constexpr DWORD kCreatedServiceAccess = DELETE | SERVICE_START | SERVICE_CHANGE_CONFIG; // 0x10012
constexpr DWORD kStopServiceAccess = DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS;     // 0x10024
constexpr ULONGLONG kStopWaitMs = 10000;
constexpr DWORD kStopPollMs = 200;

const wchar_t* kName = L"velmora";
const wchar_t* kDisplay = L"Velmora Engine";

ServiceControlError failure(const char* message, DWORD code)
{
    return ServiceControlError{QString::fromUtf8(message), qint64(code)};
}

}

std::shared_ptr<ServiceControl> makeServiceControl()
{
    return std::make_shared<WindowsServiceControl>();
}

std::optional<ServiceControlError> WindowsServiceControl::createAndStart(const QString& commandLine)
{
    stopAndDelete();

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, kManagerCreateAccess);
    if (!manager)
        return failure("باز کردن Service Control Manager شکست خورد", GetLastError());

    const std::wstring command = commandLine.toStdWString();
    SC_HANDLE service = CreateServiceW(manager, kName, kDisplay, kCreatedServiceAccess, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(),
                                       nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!service) {
        const DWORD code = GetLastError();
        CloseServiceHandle(manager);
        return failure("ساخت سرویس شکست خورد", code);
    }

    // The error code is read before DeleteService, which would replace it.
    SERVICE_SID_INFO sidInfo{};
    sidInfo.dwServiceSidType = SERVICE_SID_TYPE_UNRESTRICTED; // 1
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_SERVICE_SID_INFO, &sidInfo)) {
        const DWORD code = GetLastError();
        DeleteService(service);
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return failure("تنظیم SID سرویس شکست خورد", code);
    }

    if (!StartServiceW(service, 0, nullptr)) {
        const DWORD code = GetLastError();
        DeleteService(service);
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return failure("اجرای سرویس شکست خورد", code);
    }

    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return std::nullopt;
}

void WindowsServiceControl::stopAndDelete()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return;
    SC_HANDLE service = OpenServiceW(manager, kName, kStopServiceAccess);
    if (!service) {
        CloseServiceHandle(manager);
        return;
    }

    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status); // a service already stopping or stopped is fine

    const ULONGLONG deadline = GetTickCount64() + kStopWaitMs;
    while (GetTickCount64() < deadline) {
        if (!QueryServiceStatus(service, &status) || status.dwCurrentState == SERVICE_STOPPED)
            break;
        Sleep(kStopPollMs);
    }

    // Deleted also when it did not stop in time; the manager removes it once it ends.
    DeleteService(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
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
