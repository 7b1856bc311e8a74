// Access limits with a protected DACL: full control for BUILTIN\Administrators and for
// LocalSystem (the engine service reads the configuration as the system account), nothing
// inherited from above and nothing for anyone else.
#include "platform/private_files.h"

#include "platform/windows/plain_data_path.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace velmora::platform {

bool restrictToAdministrators(const QString& path, PathKind kind, QString& error)
{
    // OICI: the folder's entries are inherited by the files and folders created inside it.
    const wchar_t* sddl = kind == PathKind::folder ? L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"
                                                   : L"D:P(A;;FA;;;BA)(A;;FA;;;SY)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        error = QStringLiteral("security descriptor failed: %1").arg(GetLastError());
        return false;
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present) {
        error = QStringLiteral("security descriptor has no access list: %1").arg(GetLastError());
        LocalFree(descriptor);
        return false;
    }
    // Set on the entry's own handle, opened as itself: a reparse point there is refused.
    win32::HeldFolders held;
    if (!holdPlainFolder(QFileInfo(path).absolutePath(), false, held, error)) {
        LocalFree(descriptor);
        return false;
    }
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    HANDLE handle = CreateFileW(native.c_str(), READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info {};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = QStringLiteral("پیوند در پوشهی برنامه دنبال نمی‌شود: ") + path;
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        LocalFree(descriptor);
        return false;
    }
    const DWORD status = SetSecurityInfo(handle, SE_FILE_OBJECT,
                                         DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, dacl, nullptr);
    CloseHandle(handle);
    LocalFree(descriptor);
    if (status != ERROR_SUCCESS) {
        error = QStringLiteral("cannot restrict access to %1: %2").arg(path).arg(status);
        return false;
    }
    return true;
}

}

namespace velmora::platform {

bool makePrivateFolder(const QString& path, QString& error)
{
    // %APPDATA% is readable by its user, the system and administrators only, and what is
    // made inside it inherits that: nothing to add here.
    win32::HeldFolders held;
    if (QDir().mkpath(path))
        return holdPlainFolder(path, false, held, error);
    error = QStringLiteral("cannot create the folder ") + path;
    return false;
}

bool makeFilePrivate(const QString&, QString&)
{
    return true; // inherited from the per-user folder
}

}
