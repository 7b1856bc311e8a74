// Reaching files below a folder without passing a reparse point, and the system programs'
// full paths.
#include "platform/windows/win32_plain_path.h"
#include "win32_check.h"

#include <windows.h>

#include <string>

using namespace velmora::platform;

namespace {

// Builds a folder under the temp directory named with the process id, so parallel runs don't
// collide. The result of CreateDirectoryW is not checked, so a folder already left under that name
// is returned and used as it is.
std::wstring freshFolder()
{
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"velmora-plain-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void plainFoldersAreHeldAndMade()
{
    const std::wstring root = freshFolder();
    win32::HeldFolders held;
    std::string error;
    // The third argument is true here and false in the second hold below. With true, the missing
    // chain tunnels\inner is created on disk. With false, the missing "absent" makes hold fail and
    // fills error.
    CHECK(held.hold(root, {L"tunnels", L"inner"}, true, error));
    CHECK((GetFileAttributesW((root + L"\\tunnels\\inner").c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0);
    win32::HeldFolders missing;
    CHECK(!missing.hold(root, {L"absent"}, false, error));
    CHECK(!error.empty());
}

void aJunctionOrLinkIsRefused()
{
    const std::wstring root = freshFolder();
    const std::wstring target = root + L"-target";
    CreateDirectoryW(target.c_str(), nullptr);
    const std::wstring link = root + L"\\linked";
    // When the link cannot be created, the case is recorded as lacking and ends without counting
    // as a failure.
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2)) {
        win32check::lacks("symbolic links");
        return;
    }
    win32::HeldFolders held;
    std::string error;
    // hold must refuse the linked folder in every case. The wording of the message is only checked
    // where the system reports the link as a reparse point.
    CHECK(!held.hold(root, {L"linked"}, false, error));
    if (!win32::isReparsePoint(link)) {
        // Wine makes the link a host link and reports no reparse point for it; refused all the same.
        win32check::lacks("links reported as reparse points");
        return;
    }
    CHECK(error.find("reparse point") != std::string::npos);
}

void systemProgramsLiveInTheSystemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    CHECK(length > 0);
    // Building the string with the returned length keeps only the characters actually written. The
    // expected path is the system folder, a backslash, then the program name.
    CHECK(win32::systemProgramPath(L"netsh.exe") == std::wstring(folder, length) + L"\\netsh.exe");
}

}

int main()
{
    return win32check::runAll("plain_path", {
        {"plainFoldersAreHeldAndMade", plainFoldersAreHeldAndMade},
        {"aJunctionOrLinkIsRefused", aJunctionOrLinkIsRefused},
        {"systemProgramsLiveInTheSystemFolder", systemProgramsLiveInTheSystemFolder},
    });
}
