/*
 * Installs, starts, stops and removes one Windows service through the Service Control Manager,
 * with the Handle class closing each manager and service handle on return. createAndStartService
 * first removes any earlier copy, then creates the service, gives it an unrestricted SID when
 * asked, and starts it, deleting it again when the SID or start step fails. Failures carry a
 * message and the system error code; success is an empty optional.
 */
#include "platform/windows/win32_service_control.h"

#include <windows.h>
#include <winsvc.h>

namespace velmora::platform::win32 {

namespace {

// Each call asks only for the rights it uses: creating needs connect and create; the new service
// needs start, config change and delete for undoing; stopping needs stop, status query and delete.
constexpr DWORD kManagerCreateAccess = SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE; // 3
constexpr DWORD kCreatedServiceAccess = DELETE | SERVICE_START | SERVICE_CHANGE_CONFIG; // 0x10012
constexpr DWORD kStopServiceAccess = DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS;     // 0x10024
constexpr ULONGLONG kStopWaitMs = 10000;
constexpr DWORD kStopPollMs = 200;

// Closes a service control handle on every path.
class Handle
{
public:
    explicit Handle(SC_HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (m_handle)
            CloseServiceHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SC_HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
private:
    SC_HANDLE m_handle;
};

ServiceFailure failure(const char* message, DWORD code)
{
    return ServiceFailure{message, code};
}

}

std::optional<ServiceFailure> createAndStartService(const std::wstring& commandLine, ServiceSid sid)
{
    // Clears a leftover service of the same name first, so creation does not fail on an existing
    // one; this can wait up to 10 s for it to stop.
    stopAndDeleteService();

    Handle manager(OpenSCManagerW(nullptr, nullptr, kManagerCreateAccess));
    if (!manager)
        return failure("باز کردن Service Control Manager شکست خورد", GetLastError());

    Handle service(CreateServiceW(manager.get(), kServiceName, kServiceDisplayName, kCreatedServiceAccess,
                                  SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                  commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service)
        return failure("ساخت سرویس شکست خورد", GetLastError());

    // The error code is read before DeleteService, which would replace it.
    SERVICE_SID_INFO sidInfo{};
    // Applied only when the caller asks for it; otherwise the service keeps the SID type the
    // system gives by default.
    sidInfo.dwServiceSidType = SERVICE_SID_TYPE_UNRESTRICTED; // 1
    if (sid == ServiceSid::unrestricted && !ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_SERVICE_SID_INFO, &sidInfo)) {
        const DWORD code = GetLastError();
        DeleteService(service.get());
        return failure("تنظیم SID سرویس شکست خورد", code);
    }

    if (!StartServiceW(service.get(), 0, nullptr)) {
        const DWORD code = GetLastError();
        DeleteService(service.get());
        return failure("اجرای سرویس شکست خورد", code);
    }
    return std::nullopt;
}

void stopAndDeleteService()
{
    Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return;
    Handle service(OpenServiceW(manager.get(), kServiceName, kStopServiceAccess));
    if (!service)
        return;

    SERVICE_STATUS status{};
    ControlService(service.get(), SERVICE_CONTROL_STOP, &status); // a service already stopping or stopped is fine

    // Polls every 200 ms for at most 10 s; a status query that fails ends the wait early.
    const ULONGLONG deadline = GetTickCount64() + kStopWaitMs;
    while (GetTickCount64() < deadline) {
        if (!QueryServiceStatus(service.get(), &status) || status.dwCurrentState == SERVICE_STOPPED)
            break;
        Sleep(kStopPollMs);
    }

    // Deleted also when it did not stop in time; the manager removes it once it ends.
    DeleteService(service.get());
}

bool serviceIsRunning()
{
    Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return false;
    Handle service(OpenServiceW(manager.get(), kServiceName, SERVICE_QUERY_STATUS));
    if (!service)
        return false; // deleted, or never there
    SERVICE_STATUS status{};
    // A service that is starting or stopping counts as not running.
    return QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
}

}
