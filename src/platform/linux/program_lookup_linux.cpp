#include "platform/program_lookup.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
// As the kernel decides: for the superuser any execute bit will do, for others their own.
bool mayExecute(const QFileInfo& file)
{
    constexpr QFile::Permissions anyExecute = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    return file.isFile() && (file.permissions() & anyExecute) && file.isExecutable();
}
}

namespace velmora::platform {

std::optional<QString> programStartRefusal(const QString& program)
{
    if (program.isEmpty())
        return QStringLiteral("no program given");
    // A name with a slash is a path as it stands; a bare name is looked up in PATH the way
    // the launcher would.
    if (program.contains(QLatin1Char('/'))) {
        if (mayExecute(QFileInfo(program)))
            return std::nullopt;
        return QStringLiteral("could not start ") + program + QStringLiteral(": not an executable file");
    }
    const QString found = QStandardPaths::findExecutable(program);
    if (!found.isEmpty() && mayExecute(QFileInfo(found)))
        return std::nullopt;
    return QStringLiteral("could not start ") + program + QStringLiteral(": not found");
}

}
