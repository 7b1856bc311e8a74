#include "platform/private_files.h"

#include <QDir>
#include <QFile>

namespace velmora::platform {

bool restrictToAdministrators(const QString& path, PathKind kind, QString& error)
{
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (kind == PathKind::folder)
        permissions |= QFileDevice::ExeOwner;
    if (QFile::setPermissions(path, permissions))
        return true;
    error = QStringLiteral("cannot restrict access to ") + path;
    return false;
}

bool makePrivateFolder(const QString& path, QString& error)
{
    if (!QDir().mkpath(path)) {
        error = QStringLiteral("cannot create the folder ") + path;
        return false;
    }
    return restrictToAdministrators(path, PathKind::folder, error);
}

bool makeFilePrivate(const QString& path, QString& error)
{
    return restrictToAdministrators(path, PathKind::file, error);
}

}
