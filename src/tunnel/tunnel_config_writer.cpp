#include "tunnel/tunnel_config_writer.h"

#include "app/log_line.h"
#include "platform/app_data_dir.h"
#include "platform/atomic_file.h"
#include "platform/data_files.h"
#include "platform/private_files.h"
#include "tunnel/tunnel_logging.h"

#include <QDir>

namespace velmora {

namespace {

QString tunnelsFolder()
{
    const QString folder = platform::applicationSupportFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/tunnels");
}

}

QString TunnelConfigWriter::folder()
{
    return tunnelsFolder();
}

QString TunnelConfigWriter::path(const QString& name)
{
    if (tunnelsFolder().isEmpty())
        return {};
    // The data folder above is the user's own; the tunnels folder gets its own limit below.
    QString error;
    if (!platform::makePrivateFolder(tunnelsFolder(), error))
        logLine(lcTunnel(), QStringLiteral("پوشهی تونل ساخته نشد: ") + error);
    return QDir::toNativeSeparators(tunnelsFolder() + QLatin1Char('/') + name + QStringLiteral(".conf"));
}

QString TunnelConfigWriter::write(const QString& name, const QString& text)
{
    if (tunnelsFolder().isEmpty())
        throw ConfigWriteError(QStringLiteral("no application support folder"));
    const QString filePath = path(name);
    QString error;
    if (!platform::makePrivateFolder(tunnelsFolder(), error))
        throw ConfigWriteError(error);
    // The folder first: what is created in it afterwards inherits its restriction.
    if (!platform::restrictToAdministrators(tunnelsFolder(), platform::PathKind::folder, error))
        throw ConfigWriteError(error);

    // Synced to disk under a temporary name first: a full disk leaves the earlier file.
    if (!platform::writeFileAtomically(filePath, text.toUtf8(), error))
        throw ConfigWriteError(error);
    if (!platform::restrictToAdministrators(filePath, platform::PathKind::file, error))
        throw ConfigWriteError(error);
    return filePath;
}

void TunnelConfigWriter::remove(const QString& name)
{
    QString error;
    if (!platform::removeDataFile(tunnelsFolder() + QLatin1Char('/') + name + QStringLiteral(".conf"), error))
        logLine(lcTunnel(), QStringLiteral("فایل کانفیگ موقت پاک نشد: ") + error);
}

}
