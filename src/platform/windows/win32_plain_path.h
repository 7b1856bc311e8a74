#pragma once
// Reaching files below a folder without passing a reparse point (a junction, a symbolic
// link, a mount point): each folder on the way is opened as itself and held, without
// delete sharing, so that it cannot be renamed or swapped while the file is used.
#include <string>
#include <vector>

namespace velmora::platform::win32 {

class HeldFolders
{
public:
    HeldFolders() = default;
    ~HeldFolders();
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;

    // Opens `root`, then each step below it in turn, refusing any that is a reparse point or
    // no folder. Missing steps are created when `create` is set. False with the error text.
    bool hold(const std::wstring& root, const std::vector<std::wstring>& steps, bool create, std::string& error);

private:
    std::vector<void*> m_handles;
};

// Whether the entry at the path is a reparse point (false when it does not exist).
bool isReparsePoint(const std::wstring& path);

// The full path of a program in the system folder ("C:\Windows\System32\<name>").
std::wstring systemProgramPath(const std::wstring& name);

}
