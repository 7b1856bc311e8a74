#pragma once
#include "api/records/console_allocation.h"

#include <QString>
#include <QVariantMap>

namespace velmora {

// The values the user types into the console's manual network settings.
struct ConsoleSettings
{
    static constexpr int kMtu = 1384;

    QString address;
    QString gateway;
    QString mask;
    QString dns;
    QString dns2;
    int mtu = kMtu;

    // The plain method and WinNAT: the console at 192.168.137.10 behind 192.168.137.1.
    static ConsoleSettings icsValues(const QString& upstreamDns);
    // Direct sharing: the console inside the tunnel's own network.
    static ConsoleSettings directValues(const ConsoleAllocation& allocation);
    ConsoleSettings withDns(const QString& primary) const;

    // The mask of a prefix length as four dotted bytes (16 gives 255.255.0.0).
    static QString dottedMask(int prefixLength);

    QVariantMap toVariant() const;

    bool operator==(const ConsoleSettings&) const = default;
};

}
