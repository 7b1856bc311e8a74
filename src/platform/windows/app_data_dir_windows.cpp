/*
 * Picks the program's data folder: a nonempty VELMORA_DATA_DIR wins as given (only cleaned);
 * otherwise a Velmora folder under APPDATA.
 */
#include "platform/app_data_dir.h"

#include <QDir>

namespace velmora::platform {

QString applicationSupportFolder()
{
    const QString overridden = qEnvironmentVariable("VELMORA_DATA_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    const QString appData = qEnvironmentVariable("APPDATA");
    // APPDATA that is blank or only whitespace gives an empty path rather than a path off the
    // root.
    if (appData.trimmed().isEmpty())
        return {};
    return QDir::cleanPath(appData + QStringLiteral("/Velmora"));
}

}
