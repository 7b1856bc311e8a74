/*
 * Checks the undo part of the state file before any teardown uses it. readUndoRecord reads the
 * active flag, adapter and snapshot under one method's keys. It keeps each value only if that
 * value passes its check and logs each one it drops. A dropped value leaves the rest of the record
 * intact.
 */
#include "sharing/undo_record.h"

#include <QJsonValue>
#include <algorithm>

namespace velmora {

namespace {

const QString kEnabled = QStringLiteral("Enabled");
const QString kDisabled = QStringLiteral("Disabled");

// An absent switch counts as known; only a present value other than Enabled or Disabled fails.
bool knownSwitch(const std::optional<QString>& value)
{
    return !value || *value == kEnabled || *value == kDisabled;
}

}

UndoRecordKeys UndoRecordKeys::direct()
{
    return {QStringLiteral("active"), QStringLiteral("adapter"), QStringLiteral("snapshot")};
}

UndoRecordKeys UndoRecordKeys::winNat()
{
    return {QStringLiteral("winnatActive"), QStringLiteral("winnatAdapter"), QStringLiteral("winnatSnapshot")};
}

bool isOrdinaryAdapterName(const QString& name)
{
    // Rejects names that are empty, longer than 256 characters, or have leading or trailing
    // whitespace. For example, " Ethernet" fails and "Ethernet 2" passes.
    if (name.isEmpty() || name.size() > 256 || name.trimmed() != name)
        return false;
    // "all" and "default" stand for every interface in the kernel's switches.
    static const QStringList special = {QStringLiteral("all"), QStringLiteral("default")};
    // The special-name check ignores case, so "ALL" fails as well.
    if (special.contains(name, Qt::CaseInsensitive) || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        // Rejects C0 and C1 controls, DEL, line and paragraph separators, wildcard and bracket
        // characters, quotes, path separators and shell-style metacharacters.
        return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029 || u == '*' || u == '?'
            || u == '[' || u == ']' || u == '"' || u == '\'' || u == '`' || u == '$' || u == '/' || u == '\\'
            || u == '%' || u == ';' || u == '|' || u == '&' || u == '<' || u == '>';
    });
}

UndoRecord readUndoRecord(const QJsonObject& stored, const UndoRecordKeys& keys,
                          const std::optional<QStringList>& interfaces,
                          const std::function<void(const QString&)>& log)
{
    const auto drop = [&](const QString& what) {
        if (log)
            log(QStringLiteral("مقدارِ ثبت‌شده‌ی ") + what + QStringLiteral(" پذیرفتنی نیست و کنار گذاشته شد"));
    };
    UndoRecord record;
    // A missing or non-boolean value reads as false.
    record.active = stored.value(keys.active).toBool(false);

    const QJsonValue adapter = stored.value(keys.adapter);
    if (adapter.isString()) {
        const QString name = adapter.toString();
        if (isOrdinaryAdapterName(name) && (!interfaces || interfaces->contains(name)))
            record.adapter = name;
        else
            drop(keys.adapter);
    } else if (!adapter.isUndefined() && !adapter.isNull()) {
        // An absent or null adapter is simply none; any other type that is not a string is dropped
        // with a log line.
        drop(keys.adapter);
    }

    std::optional<InterfaceSnapshot> snapshot = InterfaceSnapshot::fromJson(stored.value(keys.snapshot));
    if (snapshot) {
        // An MTU of 1400 stays. An MTU of 100 or 9216 is removed and logged under "snapshot.mtu"
        // or "winnatSnapshot.mtu".
        if (snapshot->mtu && (*snapshot->mtu < kLowestMtu || *snapshot->mtu > kHighestMtu)) {
            snapshot->mtu.reset();
            drop(keys.snapshot + QStringLiteral(".mtu"));
        }
        if (!knownSwitch(snapshot->forwarding)) {
            snapshot->forwarding.reset();
            drop(keys.snapshot + QStringLiteral(".forwarding"));
        }
        if (!knownSwitch(snapshot->dhcp)) {
            snapshot->dhcp.reset();
            drop(keys.snapshot + QStringLiteral(".dhcp"));
        }
        // The snapshot is kept even after some of its fields were reset.
        record.snapshot = snapshot;
    }
    return record;
}

}
