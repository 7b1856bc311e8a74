#include "sharing/linux/plain_record.h"

#include "sharing/sharing_state_file.h"

#include <QJsonObject>

namespace velmora {

namespace {
const QString kActive = QStringLiteral("plainActive");
const QString kAdapter = QStringLiteral("plainAdapter");
const QString kSnapshot = QStringLiteral("plainSnapshot");
const QString kTunnelForwarding = QStringLiteral("plainTunnelForwarding");
}

std::optional<PlainRecord> PlainRecord::load(const SharingStateFile& file)
{
    const QJsonObject stored = file.load();
    if (stored.value(kActive).toBool(false) != true || !stored.value(kAdapter).isString())
        return std::nullopt;
    const std::optional<InterfaceSnapshot> snapshot = InterfaceSnapshot::fromJson(stored.value(kSnapshot));
    if (!snapshot)
        return std::nullopt;
    return PlainRecord{stored.value(kAdapter).toString(), *snapshot, stored.value(kTunnelForwarding).toBool(false)};
}

void PlainRecord::save(SharingStateFile& file) const
{
    QJsonObject entries;
    entries.insert(kActive, true);
    entries.insert(kAdapter, adapter);
    entries.insert(kSnapshot, snapshot.toJson());
    entries.insert(kTunnelForwarding, tunnelForwarding);
    file.update(entries);
}

void PlainRecord::clear(SharingStateFile& file)
{
    QJsonObject entries;
    entries.insert(kActive, false);
    file.update(entries);
}

}
