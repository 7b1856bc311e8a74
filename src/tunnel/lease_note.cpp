#include "tunnel/lease_note.h"

#include "app/log_line.h"
#include "platform/atomic_file.h"
#include "platform/data_files.h"
#include "platform/private_files.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_config_writer.h"
#include "tunnel/tunnel_logging.h"

namespace velmora {

QString LeaseNote::path()
{
    return TunnelConfigWriter::folder() + QLatin1Char('/') + TunnelConfig::kTunnelName + QStringLiteral(".lease");
}

void LeaseNote::keep(const QString& leaseId)
{
    QString error;
    if (!platform::makePrivateFolder(TunnelConfigWriter::folder(), error)
        || !platform::writeFileAtomically(path(), leaseId.toUtf8() + '\n', error)) {
        logLine(lcTunnel(), QStringLiteral("شناسهی اجاره کنار تونل نوشته نشد: ") + error);
    }
}

std::optional<QString> LeaseNote::read()
{
    const platform::DataFileRead note = platform::readDataFile(path(), 256);
    if (note.outcome == platform::DataFileRead::Outcome::failed)
        logLine(lcTunnel(), QStringLiteral("یادداشت اجاره خوانده نشد: ") + note.error);
    if (!note.ok())
        return std::nullopt;
    const QString id = QString::fromUtf8(note.bytes).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

void LeaseNote::forget(const QString& leaseId)
{
    if (read() != leaseId)
        return;
    QString error;
    if (!platform::removeDataFile(path(), error))
        logLine(lcTunnel(), QStringLiteral("یادداشت اجاره پاک نشد: ") + error);
}

}
