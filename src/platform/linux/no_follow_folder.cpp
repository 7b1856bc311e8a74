/*
 * Opens folders without following symbolic links from the application data folder down, so a link
 * planted there cannot redirect later file work. openFolderNoFollow resolves the path, opens the
 * folder just above its starting point normally, then walks each remaining name with openat
 * relative to the previous handle, optionally creating it. After each step, settle checks the
 * owner and narrows permissions through the handle. The handle is moved forward at each step, and
 * every earlier descriptor is closed by FolderHandle's destructor.
 */
#include "platform/linux/no_follow_folder.h"

#include "platform/app_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::platform {

FolderHandle::~FolderHandle()
{
    // A default or failed handle holds -1, so nothing is closed for it.
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    // The self-assignment guard keeps the descriptor from being closed and then taken over.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_failure = other.m_failure;
        other.m_fd = -1;
    }
    return *this;
}

QString linkRefused(const QString& path)
{
    return QStringLiteral("پیوند در پوشهی برنامه دنبال نمی‌شود: ") + path;
}

QString systemErrorText(const QString& what, int error)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

bool trustedOwner(const struct stat& info, const QString& path, QString& error)
{
    // Unprivileged runs accept anything. The owner check applies only when the effective user is
    // root.
    if (::geteuid() != 0)
        return true;
    // Example: mode 0755 owned by root passes, 0775 fails because the group may write.
    if (info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    error = QStringLiteral("کاربرِ دیگری می‌تواند این را تغییر دهد و برنامه آن را به کار نمی‌برد: ") + path;
    return false;
}

namespace {

// O_NOFOLLOW refuses a link at the last name with ELOOP, and O_DIRECTORY refuses a non-folder with
// ENOTDIR. failureText turns both into readable errors.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Checks the opened folder and, below the data folder, keeps it to its owner.
bool settle(int fd, const QString& path, bool narrow, QString& error)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = systemErrorText(QStringLiteral("پوشه خوانده نشد ") + path, errno);
        return false;
    }
    if (!trustedOwner(info, path, error))
        return false;
    // fchmod is called only when the mode differs, so a folder already at 0700 never needs a write
    // permission check.
    if (narrow && (info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        error = systemErrorText(QStringLiteral("دسترسیِ پوشه محدود نشد ") + path, errno);
        return false;
    }
    return true;
}

int openStep(int at, const QByteArray& name, bool create)
{
    int fd = ::openat(at, name.constData(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST is tolerated because another process may create the folder between the failed
        // open and mkdirat. The reopen still refuses a link put there.
        if (::mkdirat(at, name.constData(), 0700) != 0 && errno != EEXIST)
            return -1;
        fd = ::openat(at, name.constData(), kFolderFlags);
    }
    return fd;
}

QString failureText(const QString& path, int code)
{
    if (code == ELOOP)
        return linkRefused(path);
    if (code == ENOTDIR)
        return QStringLiteral("این پیوند یا فایل است، نه پوشه: ") + path;
    return systemErrorText(QStringLiteral("پوشه باز نشد ") + path, code);
}

}

FolderHandle openFolderNoFollow(const QString& path, bool create, QString& error)
{
    // Example: with the data folder at /d/app and wanted /d/app/logs/x, start becomes /d/app and
    // below is [logs, x]. A path outside the data folder keeps start as the whole path and below
    // empty.
    const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString supportFolder = applicationSupportFolder();
    const QString root = supportFolder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(supportFolder).absoluteFilePath());

    // Above the data folder the path belongs to the system and the user's own setup; from
    // the data folder down nothing is followed.
    QString start = wanted;
    QStringList below;
    bool inside = false;
    if (!root.isEmpty() && wanted == root) {
        inside = true;
    } else if (!root.isEmpty() && wanted.startsWith(root + QLatin1Char('/'))) {
        start = root;
        inside = true;
        below = wanted.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
    const QFileInfo startInfo(start);
    const QString above = startInfo.absolutePath();
    // mkpath and the open of the folder above start do follow links; only start and the names
    // below it are guarded.
    if (create && !QDir().mkpath(above)) {
        error = QStringLiteral("پوشه ساخته نشد ") + above;
        return FolderHandle::failed(EACCES);
    }
    FolderHandle parent(::open(QFile::encodeName(above).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) {
        error = failureText(above, parent.failure());
        return FolderHandle::failed(parent.failure());
    }
    QString reached = start;
    FolderHandle folder(openStep(parent.fd(), QFile::encodeName(startInfo.fileName()), create));
    if (!folder.valid()) {
        error = failureText(reached, folder.failure());
        return folder;
    }
    // The starting folder is narrowed only when it is the data folder itself or lies beneath it.
    if (!settle(folder.fd(), reached, inside, error))
        return FolderHandle::failed(EPERM);
    for (const QString& step : below) {
        reached += QLatin1Char('/') + step;
        FolderHandle next(openStep(folder.fd(), QFile::encodeName(step), create));
        if (!next.valid()) {
            error = failureText(reached, next.failure());
            return next;
        }
        if (!settle(next.fd(), reached, true, error))
            return FolderHandle::failed(EPERM);
        // Moving the next handle in closes the previous folder, so at most two descriptors are
        // open at once.
        folder = std::move(next);
    }
    return folder;
}

FolderHandle openParentNoFollow(const QString& path, bool create, QByteArray& name, QString& error)
{
    const QFileInfo info(path);
    name = QFile::encodeName(info.fileName());
    // A path ending in a slash, or naming . or .., gives no usable file name and is refused.
    if (name.isEmpty() || name == "." || name == "..") {
        error = QStringLiteral("نامِ فایل درست نیست: ") + path;
        return FolderHandle::failed(EINVAL);
    }
    return openFolderNoFollow(info.absolutePath(), create, error);
}

}
