#pragma once
#include "api/ordered_json.h"
#include "api/records/obfuscation_params.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace velmora {

// The backend's answer to a lease request: everything the tunnel engine needs.
struct TunnelLease
{
    QString id;              // used in the renew and release paths
    QString endpoint;        // the server's UDP endpoint, "host:port"
    QString serverPublicKey; // base64 X25519
    QString address;         // the client's tunnel address with prefix length
    QString gateway;         // answers ping inside the tunnel
    QStringList allowedIps;
    QStringList udpAllowedIps;
    QStringList tcpAllowedIps;
    QStringList domains;     // "*.x" is a suffix pattern, anything else an exact name
    QStringList excludedIps;
    ObfuscationParams obfuscation;
    QDateTime expiresAt;     // UTC
    int renewAfterSeconds = 0;
    QString dns = QStringLiteral("1.1.1.1");
    int mtu = 1280;

    // Refuses text fields holding a line break or another control character.
    static TunnelLease fromJson(const QJsonObject& json);
    // Same keys and order; empty protocol lists are left out.
    OrderedJson toJson() const;

    bool hasProtocolRoutes() const;
    // An allowedIps entry, trimmed, is "0.0.0.0/0".
    bool routesEverything() const;

    bool operator==(const TunnelLease&) const = default;
};

}
