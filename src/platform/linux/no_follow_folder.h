#pragma once
#include <QByteArray>
#include <QString>

#include <cerrno>
#include <sys/stat.h>

namespace velmora::platform {

// An open folder handle, closed with the object.
class FolderHandle
{
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : m_fd(fd), m_failure(fd < 0 ? errno : 0) { }
    static FolderHandle failed(int code) { FolderHandle handle; handle.m_failure = code; return handle; }
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept : m_fd(other.m_fd), m_failure(other.m_failure) { other.m_fd = -1; }
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // The errno of the step that failed; ENOENT means a folder on the way is missing.
    int failure() const { return m_failure; }

private:
    int m_fd = -1;
    int m_failure = 0;
};

// Opens the folder, walking every step below the data folder with O_NOFOLLOW (a folder
// outside it: its last step only), creating missing folders 0700 when asked, checking each
// one's owner and narrowing it to 0700 on its handle. An invalid handle with the error.
FolderHandle openFolderNoFollow(const QString& path, bool create, QString& error);

// The folder holding `path`, opened as above, and the file's own name in it.
FolderHandle openParentNoFollow(const QString& path, bool create, QByteArray& name, QString& error);

// Whether a file (or folder) with these attributes may be used: while privileged it must be
// the process's own and writable by nobody else. The error names `path`.
bool trustedOwner(const struct stat& info, const QString& path, QString& error);

QString linkRefused(const QString& path);
QString systemErrorText(const QString& what, int error);

}
