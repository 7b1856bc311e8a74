/*
 * Replaces a file atomically on Linux. The target's parent is opened without following links, and
 * an existing regular file is checked with trustedOwner. The bytes go to an exclusively created
 * random sibling, restricted to 0600, then fsynced, closed and renamed over the target, and
 * finally the folder is fsynced. Each failure stores errno's text and unlinks the temporary file.
 */
#include "platform/atomic_file.h"

#include "platform/linux/no_follow_folder.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// The loop is needed because write may take fewer bytes than asked. EINTR retries, and a zero-byte
// write is reported as ENOSPC so that callers still get an errno to describe.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// A fresh name beside the target, created exclusively so that nothing already there is used.
int createTemporary(int folder, const QByteArray& name, QByteArray& temporary)
{
    // Up to 16 random names are tried, and only EEXIST leads to another attempt. Any other error
    // returns at once, and 16 collisions return -1 with errno still EEXIST.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The suffix is a 64-bit random number in base 36. Keeping the temporary file in the
        // target's folder means the later renameat stays within one folder.
        temporary = name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        const int fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& error)
{
    QByteArray name;
    const FolderHandle folder = openParentNoFollow(path, false, name, error);
    if (!folder.valid())
        return false;
    struct stat existing {};
    // Only an existing regular file has its owner checked. A missing name or an entry of another
    // kind goes on and is replaced by the rename.
    if (::fstatat(folder.fd(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(existing.st_mode) && !trustedOwner(existing, path, error)) {
        return false;
    }
    QByteArray temporary;
    const int fd = createTemporary(folder.fd(), name, temporary);
    if (fd < 0) {
        error = systemErrorText(QStringLiteral("cannot create a temporary file"), errno);
        return false;
    }
    // fchmod sets exactly 0600 on the open handle, whatever the umask removed from the mode passed
    // to openat.
    bool ok = ::fchmod(fd, 0600) == 0;
    if (!ok)
        error = systemErrorText(QStringLiteral("cannot restrict the temporary file"), errno);
    if (ok && !(ok = writeAll(fd, bytes)))
        error = systemErrorText(QStringLiteral("write failed"), errno);
    if (ok && !(ok = ::fsync(fd) == 0))
        error = systemErrorText(QStringLiteral("sync failed"), errno);
    // The descriptor is closed on every path. A close error counts only when no earlier step
    // failed, so the first error text is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = systemErrorText(QStringLiteral("close failed"), errno);
    }
    // renameat replaces whatever entry holds the name, a link included, and follows none.
    if (ok && !(ok = ::renameat(folder.fd(), temporary.constData(), folder.fd(), name.constData()) == 0))
        error = systemErrorText(QStringLiteral("rename failed"), errno);
    if (!ok) {
        ::unlinkat(folder.fd(), temporary.constData(), 0);
        return false;
    }
    // The rename itself is made durable by syncing the folder; a failure here is not fatal.
    ::fsync(folder.fd());
    return true;
}

}
