#include "support/full_disk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace velmora::test {

namespace {
const char kFiller[] = "filler";

}

FullDisk::FullDisk(qint64 bytes)
{
    if (::geteuid() != 0 || !m_dir.isValid())
        return;
    // Mounted for every thread of the process alike (a private mount table would be the
    // calling thread's only, and the store writes on worker threads); unmounted again below.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

FullDisk::~FullDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void FullDisk::fill()
{
    const int fd = ::open(QFile::encodeName(file(QString::fromLatin1(kFiller))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(512, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last bytes of a page.
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

void FullDisk::release()
{
    QFile::remove(file(QString::fromLatin1(kFiller)));
}

QStringList FullDisk::entries() const
{
    QStringList names = QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    names.removeAll(QString::fromLatin1(kFiller));
    return names;
}

}
