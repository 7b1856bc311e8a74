/*
 * Resolves the per-user data folder: VELMORA_DATA_DIR when set, else $XDG_DATA_HOME/Velmora, else
 * ~/.local/share/Velmora, each path cleaned.
 */
#include "platform/app_data_dir.h"

#include <QDir>

namespace velmora::platform {

QString applicationSupportFolder()
{
    const QString overridden = qEnvironmentVariable("VELMORA_DATA_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Velmora"));
}

}
