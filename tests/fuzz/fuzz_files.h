#pragma once
// What the fuzz entries over stored files share: a failed expectation stops the run, and the
// bytes go into a file of a folder of their own.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace velmora::fuzz {

inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

inline const QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

inline void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(bytes) == bytes.size());
}

}
