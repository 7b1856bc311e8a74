/*
 * Restricts files and folders to their owner on Linux, reaching them through the no-follow folder
 * walk so that links cannot redirect the permission change. Folders become 0700 and regular files
 * 0600. Every change is made on an open descriptor rather than by name.
 */
#include "platform/private_files.h"

#include "platform/linux/no_follow_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// Narrowed on the handle: the name may meanwhile lead elsewhere, the handle cannot.
bool narrowFolder(const FolderHandle& folder, const QString& path, QString& error)
{
    // openFolderNoFollow has already written the error for an invalid handle.
    if (!folder.valid())
        return false;
    if (::fchmod(folder.fd(), 0700) == 0)
        return true;
    error = systemErrorText(QStringLiteral("cannot restrict access to ") + path, errno);
    return false;
}

}

bool restrictToAdministrators(const QString& path, PathKind kind, QString& error)
{
    if (kind == PathKind::folder)
        return narrowFolder(openFolderNoFollow(path, false, error), path, error);
    QByteArray name;
    const FolderHandle folder = openParentNoFollow(path, false, name, error);
    if (!folder.valid())
        return false;
    // The file is opened relative to its parent's handle. O_NOFOLLOW refuses a link, and
    // O_NONBLOCK keeps the open of a FIFO from hanging before the type check below.
    const int fd = ::openat(folder.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP ? linkRefused(path) : systemErrorText(QStringLiteral("cannot open ") + path, errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        error = systemErrorText(QStringLiteral("cannot read ") + path, errno);
    else if (!S_ISREG(info.st_mode)) {
        ok = false;
        error = linkRefused(path);
    } else if ((ok = trustedOwner(info, path, error)) && !(ok = ::fchmod(fd, 0600) == 0)) {
        error = systemErrorText(QStringLiteral("cannot restrict access to ") + path, errno);
    }
    ::close(fd);
    return ok;
}

bool makePrivateFolder(const QString& path, QString& error)
{
    return narrowFolder(openFolderNoFollow(path, true, error), path, error);
}

bool makeFilePrivate(const QString& path, QString& error)
{
    return restrictToAdministrators(path, PathKind::file, error);
}

}
