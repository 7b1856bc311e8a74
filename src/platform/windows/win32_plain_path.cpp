/*
 * Opens a root folder and each step below it without following reparse points, keeping every
 * handle open until HeldFolders is destroyed. hold builds the path one step at a time, creating a
 * missing folder when asked, and checks the attributes of each entry it opened. isReparsePoint and
 * systemProgramPath stand on their own.
 */
#include "platform/windows/win32_plain_path.h"

#include "platform/windows/win32_text.h"

#include <windows.h>

namespace velmora::platform::win32 {

namespace {

HANDLE openFolder(const std::wstring& path)
{
    // FILE_FLAG_OPEN_REPARSE_POINT: the entry itself, never where it leads.
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}

HeldFolders::~HeldFolders()
{
    for (void* handle : m_handles)
        CloseHandle(handle);
}

bool HeldFolders::hold(const std::wstring& root, const std::vector<std::wstring>& steps, bool create,
                       std::string& error)
{
    std::wstring path = root;
    // Index 0 opens the root itself, so n steps make n + 1 opens; e.g. root C:\A with steps B and
    // C opens C:\A, C:\A\B and C:\A\B\C.
    for (size_t index = 0; index <= steps.size(); ++index) {
        if (index > 0)
            path += L"\\" + steps[index - 1];
        HANDLE handle = openFolder(path);
        if (handle == INVALID_HANDLE_VALUE && create && GetLastError() == ERROR_FILE_NOT_FOUND) {
            // The result of the create is not looked at: the second open decides, which also
            // covers a folder that appeared in the meantime.
            CreateDirectoryW(path.c_str(), nullptr);
            handle = openFolder(path);
        }
        if (handle == INVALID_HANDLE_VALUE) {
            error = "cannot open " + toUtf8(path) + ": " + systemErrorText(GetLastError());
            return false;
        }
        // The handle is kept before the checks, so even a refused entry is closed by the
        // destructor; handles from a failed hold stay held until then.
        m_handles.push_back(handle);
        BY_HANDLE_FILE_INFORMATION info {};
        if (!GetFileInformationByHandle(handle, &info)) {
            error = "cannot read " + toUtf8(path) + ": " + systemErrorText(GetLastError());
            return false;
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            error = "reparse point refused: " + toUtf8(path);
            return false;
        }
    }
    return true;
}

bool isReparsePoint(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::wstring systemProgramPath(const std::wstring& name)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // Falls back to the usual system folder when the call fails or the path does not fit in
    // MAX_PATH.
    const std::wstring system = length > 0 && length < MAX_PATH ? std::wstring(folder, length) : L"C:\\Windows\\System32";
    return system + L"\\" + name;
}

}
