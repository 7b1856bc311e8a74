// Access limits with a protected DACL: full control for BUILTIN\Administrators and for
// LocalSystem (the engine service reads the configuration as the system account), nothing
// inherited from above and nothing for anyone else.
#include "platform/private_files.h"

#include <QDir>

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
    std::wstring native = path.toStdWString();
    for (wchar_t& c : native) {
        if (c == L'/')
            c = L'\\';
    }
    const DWORD status = SetNamedSecurityInfoW(native.data(), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                               nullptr, nullptr, dacl, nullptr);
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
    if (QDir().mkpath(path))
        return true;
    error = QStringLiteral("cannot create the folder ") + path;
    return false;
}

bool makeFilePrivate(const QString&, QString&)
{
    return true; // inherited from the per-user folder
}

}
