/*
 * Reads, appends to and removes small data files without following a symbolic link anywhere on
 * their path. Each public function first asks openParentNoFollow for a handle on the parent
 * folder, which also fills name with the last path component. It then acts on that name relative
 * to the handle. openFile adds the checks on the file itself: the name is not a link, it is a
 * regular file, and trustedOwner accepts its owner. A missing file or folder is its own outcome,
 * or success for removal, and its error text is cleared.
 */
#include "platform/data_files.h"

#include "platform/linux/no_follow_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// The file's own handle, opened without following a link and checked: a regular file
// this process may trust.
int openFile(const FolderHandle& folder, const QByteArray& name, int flags, const QString& path, QString& error,
             struct stat& info, bool* missing = nullptr)
{
    // O_NONBLOCK keeps the open from hanging when the name is a FIFO; such a file is then rejected
    // below as not regular. The 0600 mode only matters when the caller passes O_CREAT.
    const int fd = ::openat(folder.fd(), name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        // errno is saved at once, before the text-building calls below can overwrite it.
        const int code = errno;
        if (missing)
            *missing = code == ENOENT;
        // ELOOP is what O_NOFOLLOW yields when the last component is a link, so that case gets the
        // link-refused text.
        error = code == ELOOP ? linkRefused(path) : systemErrorText(QStringLiteral("فایل باز نشد ") + path, code);
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        error = systemErrorText(QStringLiteral("فایل خوانده نشد ") + path, errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = QStringLiteral("این یک فایلِ معمولی نیست: ") + path;
    } else if (trustedOwner(info, path, error)) {
        return fd;
    }
    ::close(fd);
    return -1;
}

// Loops over short writes and retries on EINTR. A write returning 0 is reported as ENOSPC, so a
// caller that builds its message from errno still has a cause.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}

DataFileRead readDataFile(const QString& path, qint64 maxBytes)
{
    DataFileRead result;
    QByteArray name;
    const FolderHandle folder = openParentNoFollow(path, false, name, result.error);
    if (!folder.valid()) {
        // A folder missing on the way counts the same as the file missing.
        result.outcome = folder.failure() == ENOENT ? DataFileRead::Outcome::missing : DataFileRead::Outcome::failed;
        if (result.outcome == DataFileRead::Outcome::missing)
            result.error.clear();
        return result;
    }
    struct stat info {};
    bool missing = false;
    const int fd = openFile(folder, name, O_RDONLY, path, result.error, info, &missing);
    if (fd < 0) {
        result.outcome = missing ? DataFileRead::Outcome::missing : DataFileRead::Outcome::failed;
        if (result.outcome == DataFileRead::Outcome::missing)
            result.error.clear();
        return result;
    }
    // A first check against the size from fstat. The loop repeats the check, because the file may
    // grow while it is being read.
    if (info.st_size > maxBytes) {
        ::close(fd);
        result.outcome = DataFileRead::Outcome::tooLarge;
        return result;
    }
    result.outcome = DataFileRead::Outcome::read;
    // Read in 16 KiB chunks until end of file.
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.outcome = DataFileRead::Outcome::failed;
            result.error = systemErrorText(QStringLiteral("فایل خوانده نشد ") + path, errno);
            result.bytes.clear();
            break;
        }
        if (got == 0)
            break;
        result.bytes.append(buffer, got);
        // With maxBytes 100 and a file that has grown to 150 bytes, the loop stops at the first
        // chunk past 100 and drops everything read.
        if (result.bytes.size() > maxBytes) {
            result.outcome = DataFileRead::Outcome::tooLarge;
            result.bytes.clear();
            break;
        }
    }
    ::close(fd);
    return result;
}

bool appendToDataFile(const QString& path, const QByteArray& bytes, qint64 resetAbove, QString& error)
{
    QByteArray name;
    const FolderHandle folder = openParentNoFollow(path, true, name, error);
    if (!folder.valid())
        return false;
    struct stat info {};
    // info describes the file as opened, including a freshly created one of size 0. O_APPEND makes
    // every write land at the end.
    const int fd = openFile(folder, name, O_WRONLY | O_CREAT | O_APPEND, path, error, info);
    if (fd < 0)
        return false;
    bool ok = true;
    // Any mode other than exactly 0600 is reset, so a file that existed with wider bits is
    // narrowed to the owner. Each step runs only when the one before it succeeded, so the first
    // error is the one kept.
    if ((info.st_mode & 07777) != 0600 && !(ok = ::fchmod(fd, 0600) == 0))
        error = systemErrorText(QStringLiteral("دسترسیِ فایل محدود نشد ") + path, errno);
    // A negative resetAbove turns the reset off. Otherwise a file already larger than the limit,
    // for example 600 bytes against 512, is emptied before this write.
    if (ok && resetAbove >= 0 && info.st_size > resetAbove && !(ok = ::ftruncate(fd, 0) == 0))
        error = systemErrorText(QStringLiteral("فایل خالی نشد ") + path, errno);
    if (ok && !(ok = writeAll(fd, bytes)))
        error = systemErrorText(QStringLiteral("نوشتن در فایل نشد ") + path, errno);
    // A failing close still counts, but it only sets the error when no earlier step has set one.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = systemErrorText(QStringLiteral("نوشتن در فایل نشد ") + path, errno);
    }
    return ok;
}

bool removeDataFile(const QString& path, QString& error)
{
    QByteArray name;
    const FolderHandle folder = openParentNoFollow(path, false, name, error);
    if (!folder.valid()) {
        if (folder.failure() == ENOENT) {
            error.clear();
            return true;
        }
        return false;
    }
    // A flags value of 0 only unlinks non-folders. ENOENT counts as success, since the file is
    // already gone.
    if (::unlinkat(folder.fd(), name.constData(), 0) == 0 || errno == ENOENT)
        return true;
    error = systemErrorText(QStringLiteral("فایل پاک نشد ") + path, errno);
    return false;
}

}
