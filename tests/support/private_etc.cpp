/*
 * Unshares the mount namespace, makes every mount private, mounts a small tmpfs on a fresh
 * temporary folder, and lays an overlay on /etc with the real /etc below and the tmpfs's upper and
 * work folders on top. Each step logs and stops on failure, leaving entered() false. The
 * destructor detaches the overlay, then the tmpfs, and then removes the folder.
 */
#include "support/private_etc.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

PrivateEtc::PrivateEtc()
{
    // Marking all mounts private keeps the mounts made below from propagating back to shared
    // mounts outside this namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::fprintf(stderr, "no private mount namespace: %s\n", std::strerror(errno));
        return;
    }
    QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/velmora-etc-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::fprintf(stderr, "no folder for the overlay: %s\n", std::strerror(errno));
        return;
    }
    m_folder = QFile::decodeName(folder);
    // The overlay's upper and work folders must sit on the same filesystem, so both are made
    // inside the tmpfs.
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=8m") != 0 || ::mkdir(folder + "/upper", 0755) != 0
        || ::mkdir(folder + "/work", 0755) != 0) {
        std::fprintf(stderr, "no room for the overlay: %s\n", std::strerror(errno));
        return;
    }
    const QByteArray options = "lowerdir=/etc,upperdir=" + folder + "/upper,workdir=" + folder + "/work";
    if (::mount("overlay", "/etc", "overlay", 0, options.constData()) != 0) {
        std::fprintf(stderr, "no overlay on /etc: %s\n", std::strerror(errno));
        return;
    }
    m_entered = true;
}

PrivateEtc::~PrivateEtc()
{
    // An empty m_folder means mkdtemp never succeeded, so there is nothing to undo.
    if (m_folder.isEmpty())
        return;
    if (m_entered)
        ::umount2("/etc", MNT_DETACH);
    const QByteArray folder = QFile::encodeName(m_folder);
    ::umount2(folder.constData(), MNT_DETACH);
    ::rmdir(folder.constData());
}

}
