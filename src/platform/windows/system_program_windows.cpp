#include "platform/system_program.h"

#include "platform/windows/win32_plain_path.h"

namespace velmora::platform {

QString systemProgramPath(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return name;
    QString file = name;
    if (!file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        file += QStringLiteral(".exe");
    // Windows PowerShell lives in a folder of its own below the system folder.
    if (file.compare(QLatin1String("powershell.exe"), Qt::CaseInsensitive) == 0)
        file = QStringLiteral("WindowsPowerShell\\v1.0\\powershell.exe");
    return QString::fromStdWString(win32::systemProgramPath(file.toStdWString()));
}

}
