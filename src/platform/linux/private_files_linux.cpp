#include "platform/private_files.h"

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

}
