#pragma once
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A small tmpfs of its own (needs root), which a test can fill to the last byte to see how
// a write behaves on a full disk. The mount is made in a mount namespace of the process
// when one can be entered, so nothing is left behind if the test dies; otherwise it is
// detached again by the destructor.
class FullDisk
{
public:
    explicit FullDisk(qint64 bytes = 64 * 1024);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // Takes every free byte with a filler file; release() gives them back.
    void fill();
    void release();

    // The entries of the folder (filler excluded), to check that no temporary is left.
    QStringList entries() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

}
