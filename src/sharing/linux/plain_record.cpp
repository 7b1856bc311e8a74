#include "sharing/linux/plain_record.h"

#include "app/log_line.h"
#include "sharing/sharing_logging.h"
#include "sharing/sharing_state_file.h"
#include "sharing/undo_record.h"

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
    // Only what could have been recorded is used: a special or patterned adapter name is
    // left empty, an MTU or switch out of range left out, and nothing is changed for them.
    const UndoRecord checked = readUndoRecord(stored, UndoRecordKeys{kActive, kAdapter, kSnapshot}, std::nullopt,
                                              [](const QString& line) { logLine(lcSharing(), line); });
    if (!checked.snapshot)
        return std::nullopt;
    return PlainRecord{checked.adapter.value_or(QString()), *checked.snapshot, stored.value(kTunnelForwarding).toBool(false)};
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
