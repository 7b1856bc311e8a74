#pragma once
#include "catalogue.h"
#include "clock.h"
#include "seed_reader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace velmora::devserver {

struct TunnelLeaseRecord {
    QString id;
    QString accountId;
    QString connectionId;
    QString gameId;
    QString nodeId;
    QString viaNodeId;
    QString clientPublicKey;
    QString endpoint;
    QString serverPublicKey;
    quint32 address = 0;
    QDateTime expiresAt;
    std::optional<quint32> console;
};

// Tunnel leases: tunnel addresses from a pool, their expiry and renewal, and the console
// addresses in 10.66.0.0/16 that a lease may hold for direct sharing. A lease that is not
// renewed before it expires is dropped with its addresses.
class LeaseBook {
public:
    explicit LeaseBook(Clock clock) : m_clock(std::move(clock)) {}

    // Reads "tunnel" of the seed: pool, gateway, renewAfterSeconds, dns, mtu, obfuscation.
    void loadSeed(const SeedReader& seed);

    // Throws "too_many_leases" past the per-account limit and "pool_exhausted" when no address is left.
    TunnelLeaseRecord& grant(const QString& accountId, const QString& connectionId, const QString& gameId,
                             const QString& nodeId, const QString& viaNodeId, const QString& clientPublicKey,
                             const QString& endpoint, const QString& serverPublicKey);
    // The account's live lease, or none (also for another account's).
    TunnelLeaseRecord* find(const QString& accountId, const QString& leaseId);
    QDateTime renew(TunnelLeaseRecord& lease);
    void release(const QString& leaseId);

    // A console address for the lease: `preferred` when it is a usable address of the console
    // network that no other account holds (taken over from the account's other lease when
    // that one has it), otherwise the first free one. Throws "pool_exhausted".
    quint32 allocateConsole(TunnelLeaseRecord& lease, const std::optional<QString>& preferred);
    void releaseConsole(TunnelLeaseRecord& lease);

    QJsonObject leaseJson(const TunnelLeaseRecord& lease, const GameRoutes& routes) const;
    static QJsonObject consoleJson(quint32 address);

    // Told whenever the addresses a client key holds on a route change: the lease's address
    // and console address of every live lease with that key and route ("10.70.0.2/32"), or
    // `dropped` when none is left.
    struct PeerWatch {
        std::function<void(const TunnelLeaseRecord& lease, const QStringList& allowedIps)> changed;
        std::function<void(const TunnelLeaseRecord& lease)> dropped;
    };
    void setPeerWatch(PeerWatch watch) { m_peerWatch = std::move(watch); }

    int renewAfterSeconds() const { return m_renewAfterSeconds; }
    int mtu() const { return m_mtu; }
    const QJsonObject& obfuscation() const { return m_obfuscation; }
    QString gatewayPrefix() const; // "10.70.0.1/16"
    static QString consoleGatewayPrefix(); // "10.66.0.1/16"

    int activeCount();

private:
    void sweep();
    void drop(std::map<QString, TunnelLeaseRecord>::iterator it);
    bool usableConsoleAddress(quint32 address) const;
    void notifyPeer(const TunnelLeaseRecord& lease);

    Clock m_clock;
    PeerWatch m_peerWatch;
    quint32 m_network = 0;
    int m_prefixLength = 16;
    quint32 m_gateway = 0;
    int m_renewAfterSeconds = 120;
    int m_maxPerAccount = 32;
    QString m_dns;
    int m_mtu = 1280;
    QJsonObject m_obfuscation;
    std::map<QString, TunnelLeaseRecord> m_leases;
    std::set<quint32> m_usedAddresses;
    std::map<quint32, QString> m_consoles;   // console address → lease id
    quint32 m_nextOffset = 2;
    int m_nextLease = 1;
};

}
