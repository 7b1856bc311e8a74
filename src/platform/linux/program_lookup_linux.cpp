#include "platform/program_lookup.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace velmora::platform {

std::optional<QString> programStartRefusal(const QString& program)
{
    if (program.isEmpty())
        return QStringLiteral("no program given");
    // A name with a slash is a path as it stands; a bare name is looked up in PATH the way
    // the launcher would.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        if (file.isFile() && file.isExecutable())
            return std::nullopt;
        return QStringLiteral("could not start ") + program + QStringLiteral(": not an executable file");
    }
    if (!QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    return QStringLiteral("could not start ") + program + QStringLiteral(": not found");
}

}
