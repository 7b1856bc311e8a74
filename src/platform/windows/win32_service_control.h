#pragma once
// The engine service through the service control manager, in plain C++: an own-process
// service of the local system account with an unrestricted service SID, started on demand.
#include <optional>
#include <string>

namespace velmora::platform::win32 {

// The step that failed (its message in UTF-8) and the system's error code.
struct ServiceFailure
{
    std::string message;
    unsigned long code = 0;
};

inline constexpr const wchar_t* kServiceName = L"velmora";
inline constexpr const wchar_t* kServiceDisplayName = L"Velmora Engine";

// The service's SID type: the engine's service always gets an unrestricted SID. Leaving the
// type at its default is for checks on systems that lack the call (Wine).
enum class ServiceSid { unrestricted, systemDefault };

// Removes an earlier service of the same name, then installs and starts one with this
// command line. A failure after the service was created deletes it again.
std::optional<ServiceFailure> createAndStartService(const std::wstring& commandLine,
                                                    ServiceSid sid = ServiceSid::unrestricted);

// Asks the service to stop, waits up to 10 s for it, and deletes it; gives up silently.
void stopAndDeleteService();
// The engine's service exists and runs.
bool serviceIsRunning();

}
