#pragma once
#include "sharing/interface_snapshot.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velmora {

// The part of the sharing state file from which direct or WinNAT sharing is undone at the
// next start. The file lies in a folder the user's other programs may change, so only what
// could have been recorded is kept: anything else is dropped with a log line, and nothing
// is changed for it.
struct UndoRecord
{
    bool active = false;
    std::optional<QString> adapter;
    std::optional<InterfaceSnapshot> snapshot;
};

struct UndoRecordKeys
{
    QString active;
    QString adapter;
    QString snapshot;

    static UndoRecordKeys direct();
    static UndoRecordKeys winNat();
};

inline constexpr int kLowestMtu = 576;
inline constexpr int kHighestMtu = 9000;

// The record under the keys. The adapter must be an interface's plain name (no special name
// such as "all" or "default", no pattern) and one of `interfaces` when a listing is given;
// the MTU 576–9000; forwarding and DHCP "Enabled" or "Disabled".
UndoRecord readUndoRecord(const QJsonObject& stored, const UndoRecordKeys& keys,
                          const std::optional<QStringList>& interfaces,
                          const std::function<void(const QString&)>& log);

// Whether the text can name one interface: no control or pattern characters, no quotes, not
// a name the system gives a meaning of its own.
bool isOrdinaryAdapterName(const QString& name);

}
