// Service control of the Win32 layer against a stand-in service host beside this program.
#include "platform/windows/win32_service_control.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/win32_version_resource.h"
#include "win32_check.h"

#include <windows.h>

using namespace velmora::platform::win32;

namespace {

// The service's SID type, when the system under the test cannot set it (Wine).
ServiceSid sidType = ServiceSid::unrestricted;

// Keeps the trailing backslash (find_last_of plus one), so callers append a bare file name. For
// example, C:\t\x.exe gives C:\t\.
std::wstring folder()
{
    const std::wstring path = executablePath();
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring commandLine(const std::wstring& executable, const std::wstring& marker)
{
    return L"\"" + executable + L"\" \"--velmora-engine-service\" \"" + marker + L"\" \"velmora\"";
}

std::wstring standIn()
{
    return folder() + L"stand_in_service.exe";
}

// Marker names carry the process id, so two runs beside the same executable never read each
// other's .running or .stopped files.
std::wstring markerPath(const wchar_t* name)
{
    return folder() + L"service-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The service's state, or 0 with the error code of the failing call in `error`.
DWORD serviceState(DWORD* error = nullptr)
{
    // Connect and query-status rights are enough to read the state. If the manager or service
    // cannot be opened, the error branch runs, so a deleted service leaves
    // ERROR_SERVICE_DOES_NOT_EXIST in error.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceW(manager, kServiceName, SERVICE_QUERY_STATUS) : nullptr;
    DWORD state = 0;
    SERVICE_STATUS status{};
    // 0 is not a real service state, so returning it unambiguously means the query failed.
    if (service && QueryServiceStatus(service, &status))
        state = status.dwCurrentState;
    else if (error)
        *error = GetLastError();
    // Both handles are closed on every path, the service before the manager.
    if (service)
        CloseServiceHandle(service);
    if (manager)
        CloseServiceHandle(manager);
    return state;
}

// Polls every 100 ms. With the default of 10000, the state is read 101 times (waited 0 through
// 10000) before giving up.
bool becomes(DWORD wanted, int withinMs = 10000)
{
    for (int waited = 0; waited <= withinMs; waited += 100) {
        if (serviceState() == wanted)
            return true;
        Sleep(100);
    }
    return false;
}

bool fileAppears(const std::wstring& path)
{
    // Sleeps at most 100 times for 100 ms each, about ten seconds; one last check then decides the
    // result.
    for (int i = 0; i < 100 && !exists(path); ++i)
        Sleep(100);
    return exists(path);
}

void serviceSidType()
{
    // Called without a SID type, so the default is tried first. On success the service is removed
    // again, so later cases start with none.
    const auto failure = createAndStartService(commandLine(standIn(), markerPath(L"sid")));
    if (!failure) {
        CHECK(becomes(SERVICE_RUNNING));
        stopAndDeleteService();
        return;
    }
    // Wine's service manager does not know this configuration level.
    CHECK_EQ(failure->message, std::string("تنظیم SID سرویس شکست خورد"));
    CHECK(failure->code != 0);
    win32check::lacks("ChangeServiceConfig2W(SERVICE_CONFIG_SERVICE_SID_INFO), code " + std::to_string(failure->code)
                      + ": the other cases leave the SID type at its default");
    // Every later case passes sidType, so after this failure they ask for the system default and
    // skip the step the system rejected.
    sidType = ServiceSid::systemDefault;
    DWORD error = 0;
    CHECK_EQ(serviceState(&error), DWORD(0));
    CHECK_EQ(error, DWORD(ERROR_SERVICE_DOES_NOT_EXIST)); // removed again after the failed step
}

void createdServiceRuns()
{
    const std::wstring marker = markerPath(L"first");
    CHECK(!createAndStartService(commandLine(standIn(), marker), sidType).has_value());
    CHECK(becomes(SERVICE_RUNNING));
    CHECK(fileAppears(marker + L".running"));
}

void secondCreateReplacesTheFirst()
{
    const std::wstring marker = markerPath(L"second");
    // Runs while the service from createdServiceRuns is still running, so the case order in main
    // matters.
    CHECK(!createAndStartService(commandLine(standIn(), marker), sidType).has_value());
    CHECK(exists(markerPath(L"first") + L".stopped")); // stopped before the new one was made
    CHECK(becomes(SERVICE_RUNNING));
    CHECK(fileAppears(marker + L".running"));
}

void stopAndDeleteRemovesIt()
{
    stopAndDeleteService();
    CHECK(exists(markerPath(L"second") + L".stopped"));
    DWORD error = 0;
    CHECK_EQ(serviceState(&error), DWORD(0));
    CHECK_EQ(error, DWORD(ERROR_SERVICE_DOES_NOT_EXIST));
    stopAndDeleteService(); // nothing left: returns quietly
}

void missingExecutableIsReportedAndRemoved()
{
    // The host path does not exist, so the manager cannot start the process. Create must report
    // the start failure with the system's code and delete the service it made.
    const auto failure = createAndStartService(commandLine(folder() + L"no_such_host.exe", markerPath(L"missing")), sidType);
    CHECK(failure.has_value());
    if (!failure)
        return;
    CHECK_EQ(failure->message, std::string("اجرای سرویس شکست خورد"));
    CHECK_EQ(failure->code, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    DWORD error = 0;
    CHECK_EQ(serviceState(&error), DWORD(0));
    CHECK_EQ(error, DWORD(ERROR_SERVICE_DOES_NOT_EXIST));
}

void cleanUpMarkers()
{
    for (const wchar_t* name : {L"sid", L"first", L"second", L"missing"}) {
        DeleteFileW((markerPath(name) + L".running").c_str());
        DeleteFileW((markerPath(name) + L".stopped").c_str());
    }
}

}

int main()
{
    // The cases share the one named service and run in this order; each expects the state the
    // previous one left behind.
    const int result = win32check::runAll("service_control", {
        {"serviceSidType", serviceSidType},
        {"createdServiceRuns", createdServiceRuns},
        {"secondCreateReplacesTheFirst", secondCreateReplacesTheFirst},
        {"stopAndDeleteRemovesIt", stopAndDeleteRemovesIt},
        {"missingExecutableIsReportedAndRemoved", missingExecutableIsReportedAndRemoved},
    });
    // Removes any service a failed case left running, and all the marker files, before the result
    // is returned.
    stopAndDeleteService();
    cleanUpMarkers();
    return result;
}
