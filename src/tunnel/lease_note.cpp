#include "tunnel/lease_note.h"

#include "app/log_line.h"
#include "platform/private_files.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_config_writer.h"
#include "tunnel/tunnel_logging.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace velmora {

QString LeaseNote::path()
{
    return TunnelConfigWriter::folder() + QLatin1Char('/') + TunnelConfig::kTunnelName + QStringLiteral(".lease");
}

void LeaseNote::keep(const QString& leaseId)
{
    QString error;
    QDir().mkpath(TunnelConfigWriter::folder());
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly) || file.write(leaseId.toUtf8() + '\n') < 0 || !file.commit()) {
        logLine(lcTunnel(), QStringLiteral("شناسهی اجاره کنار تونل نوشته نشد: ") + file.errorString());
        return;
    }
    if (!platform::restrictToAdministrators(path(), platform::PathKind::file, error))
        logLine(lcTunnel(), QStringLiteral("شناسهی اجاره کنار تونل نوشته نشد: ") + error);
}

std::optional<QString> LeaseNote::read()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString id = QString::fromUtf8(file.read(256)).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

void LeaseNote::forget(const QString& leaseId)
{
    if (read() != leaseId)
        return;
    QFile file(path());
    if (!file.remove())
        logLine(lcTunnel(), QStringLiteral("یادداشت اجاره پاک نشد: ") + file.errorString());
}

}
