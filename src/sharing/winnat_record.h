#pragma once
#include "sharing/interface_snapshot.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace velmora {

// WinNAT's entries in the sharing state file. Written before the set-up changes anything:
// first without a snapshot (an undo then puts the usual values back), then with the
// adapter's settings from before as soon as they are read.
inline QJsonObject winNatRecord(const QString& adapter, const std::optional<InterfaceSnapshot>& snapshot)
{
    QJsonObject record;
    record.insert(QStringLiteral("winnatActive"), true);
    record.insert(QStringLiteral("winnatAdapter"), adapter);
    record.insert(QStringLiteral("winnatSnapshot"), snapshot ? QJsonValue(snapshot->toJson()) : QJsonValue());
    return record;
}

}
