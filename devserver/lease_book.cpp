#include "lease_book.h"

#include "api_failure.h"
#include "ipv4.h"
#include "secure_random.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace velmora::devserver {

namespace {
constexpr quint32 kConsoleNetwork = (10u << 24) | (66u << 16);
constexpr quint32 kConsoleGateway = kConsoleNetwork | 1;
constexpr quint32 kConsoleFirst = kConsoleNetwork | 10;
constexpr quint32 kConsoleLast = kConsoleNetwork | 0xFFFE;

// The integer keys jc through s4 must each be present. h1 through h4 must be digit ranges such as
// 100-200, and i1 is copied as text.
QJsonObject readObfuscation(const SeedReader& seed)
{
    QJsonObject out;
    for (const QString& key : {QStringLiteral("jc"), QStringLiteral("jmin"), QStringLiteral("jmax"), QStringLiteral("s1"),
                               QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4")}) {
        if (!seed.has(key))
            seed.fail(key, QStringLiteral("is required"));
        out.insert(key, seed.integerOr(key, 0));
    }
    static const QRegularExpression range(QStringLiteral("^\\d+-\\d+$"));
    for (const QString& key : {QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4")}) {
        const QString value = seed.text(key);
        if (!range.match(value).hasMatch())
            seed.fail(key, QStringLiteral("must be a range like 100-200"));
        out.insert(key, value);
    }
    out.insert(QStringLiteral("i1"), seed.text(QStringLiteral("i1")));
    return out;
}

QJsonArray texts(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}
}

void LeaseBook::loadSeed(const SeedReader& seed)
{
    const auto pool = ipv4::parsePrefix(seed.textOr(QStringLiteral("pool"), QStringLiteral("10.70.0.0/16")));
    // The prefix is limited to /8 through /28. A /28 holds 16 addresses: the network, the gateway,
    // the last address and 13 for leases.
    if (!pool || pool->second < 8 || pool->second > 28)
        seed.fail(QStringLiteral("pool"), QStringLiteral("must be a prefix from /8 to /28"));
    m_network = pool->first;
    m_prefixLength = pool->second;
    if (m_network >> 16 == kConsoleNetwork >> 16)
        seed.fail(QStringLiteral("pool"), QStringLiteral("must not overlap the console network 10.66.0.0/16"));
    m_gateway = m_network | 1;
    // Leases expire after three renewal periods, e.g. 120 s gives 360 s, so a client can miss two
    // renewals before its lease is swept.
    m_renewAfterSeconds = seed.integerOr(QStringLiteral("renewAfterSeconds"), 120);
    if (m_renewAfterSeconds < 5)
        seed.fail(QStringLiteral("renewAfterSeconds"), QStringLiteral("must be at least 5"));
    m_maxPerAccount = seed.integerOr(QStringLiteral("maxLeasesPerAccount"), 32);
    m_dns = seed.textOr(QStringLiteral("dns"), {});
    m_mtu = seed.integerOr(QStringLiteral("mtu"), 1280);
    m_obfuscation = readObfuscation(seed.child(QStringLiteral("obfuscation")));
}

// The side tables are cleared first. A copy is kept because the peer is notified after the erase,
// so the gone lease is left out of the list and may cause a dropped call.
void LeaseBook::drop(std::map<QString, TunnelLeaseRecord>::iterator it)
{
    m_usedAddresses.erase(it->second.address);
    if (it->second.console)
        m_consoles.erase(*it->second.console);
    const TunnelLeaseRecord gone = it->second;
    m_leases.erase(it);
    notifyPeer(gone);
}

void LeaseBook::sweep()
{
    const QDateTime now = m_clock();
    for (auto it = m_leases.begin(); it != m_leases.end();) {
        // next is taken before drop, because drop erases the current node and invalidates the
        // iterator.
        auto next = std::next(it);
        if (now >= it->second.expiresAt)
            drop(it);
        it = next;
    }
}

int LeaseBook::activeCount()
{
    sweep();
    return int(m_leases.size());
}

TunnelLeaseRecord& LeaseBook::grant(const QString& accountId, const QString& connectionId, const QString& gameId,
                                    const QString& nodeId, const QString& viaNodeId, const QString& clientPublicKey,
                                    const QString& endpoint, const QString& serverPublicKey)
{
    sweep();
    int own = 0;
    for (const auto& [id, lease] : m_leases)
        if (lease.accountId == accountId)
            ++own;
    if (own >= m_maxPerAccount)
        throw ApiFailure(429, QStringLiteral("too_many_leases"),
                         QStringLiteral("اتصالهای باز این حساب از حد گذشته؛ چند لحظه بعد دوباره امتحان کن."));

    // Offsets cycle round-robin from m_nextOffset. Offset 0 is the network, 1 the gateway and
    // size-1 the last address, so a /16 (size 65536) hands out only 2..65534 and then wraps the
    // cursor to 2. After size tries the pool counts as exhausted.
    const quint32 size = 1u << (32 - m_prefixLength);
    std::optional<quint32> address;
    for (quint32 tried = 0; tried < size && !address; ++tried) {
        const quint32 offset = m_nextOffset;
        m_nextOffset = m_nextOffset + 1 >= size - 1 ? 2 : m_nextOffset + 1;
        const quint32 candidate = m_network | offset;
        if (offset >= 2 && offset < size - 1 && !m_usedAddresses.count(candidate))
            address = candidate;
    }
    if (!address)
        throw ApiFailure(503, QStringLiteral("pool_exhausted"),
                         QStringLiteral("همهی نشانیهای تونل در حال استفادهاند؛ کمی بعد دوباره امتحان کن."));

    TunnelLeaseRecord lease;
    lease.id = QStringLiteral("l-%1-%2").arg(m_nextLease++).arg(secureRandom::token(6));
    lease.accountId = accountId;
    lease.connectionId = connectionId;
    lease.gameId = gameId;
    lease.nodeId = nodeId;
    lease.viaNodeId = viaNodeId;
    lease.clientPublicKey = clientPublicKey;
    lease.endpoint = endpoint;
    lease.serverPublicKey = serverPublicKey;
    lease.address = *address;
    lease.expiresAt = m_clock().addSecs(3 * m_renewAfterSeconds);
    m_usedAddresses.insert(*address);
    // Stored before notifyPeer, so the new address is part of the list sent.
    TunnelLeaseRecord& stored = m_leases[lease.id] = lease;
    notifyPeer(stored);
    return stored;
}

void LeaseBook::notifyPeer(const TunnelLeaseRecord& lease)
{
    QStringList allowed;
    for (const auto& [id, other] : m_leases) {
        // Leases are grouped by client key, node and via node. Each member adds its pool address
        // and, if it has one, its console address.
        if (other.clientPublicKey != lease.clientPublicKey || other.nodeId != lease.nodeId || other.viaNodeId != lease.viaNodeId)
            continue;
        allowed << ipv4::text(other.address) + QStringLiteral("/32");
        if (other.console)
            allowed << ipv4::text(*other.console) + QStringLiteral("/32");
    }
    // An empty group means the peer's last lease is gone. A callback that is not set is skipped.
    if (allowed.isEmpty() && m_peerWatch.dropped)
        m_peerWatch.dropped(lease);
    else if (!allowed.isEmpty() && m_peerWatch.changed)
        m_peerWatch.changed(lease, allowed);
}

TunnelLeaseRecord* LeaseBook::find(const QString& accountId, const QString& leaseId)
{
    sweep();
    const auto it = m_leases.find(leaseId);
    if (it == m_leases.end() || it->second.accountId != accountId)
        return nullptr;
    return &it->second;
}

QDateTime LeaseBook::renew(TunnelLeaseRecord& lease)
{
    lease.expiresAt = m_clock().addSecs(3 * m_renewAfterSeconds);
    return lease.expiresAt;
}

void LeaseBook::release(const QString& leaseId)
{
    if (const auto it = m_leases.find(leaseId); it != m_leases.end())
        drop(it);
}

bool LeaseBook::usableConsoleAddress(quint32 address) const
{
    return (address & 0xFFFF0000u) == kConsoleNetwork && address >= kConsoleNetwork + 2 && address <= kConsoleLast;
}

quint32 LeaseBook::allocateConsole(TunnelLeaseRecord& lease, const std::optional<QString>& preferred)
{
    sweep();
    if (preferred) {
        const auto wanted = ipv4::parse(preferred->trimmed());
        if (wanted && usableConsoleAddress(*wanted)) {
            const auto holder = m_consoles.find(*wanted);
            // The address is free or already held by this lease. Any different old console of this
            // lease is released first.
            if (holder == m_consoles.end() || holder->second == lease.id) {
                releaseConsole(lease);
                m_consoles[*wanted] = lease.id;
                lease.console = *wanted;
                notifyPeer(lease);
                return *wanted;
            }
            // The account's own earlier lease (a reconnect that could not release it) hands it over.
            auto& other = m_leases.at(holder->second);
            // A holder from another account keeps the address. The request then falls through to
            // this lease's current console or a fresh one.
            if (other.accountId == lease.accountId) {
                other.console.reset();
                releaseConsole(lease);
                holder->second = lease.id;
                lease.console = *wanted;
                notifyPeer(other);
                notifyPeer(lease);
                return *wanted;
            }
        }
    }
    // A lease that already has a console keeps it when no preferred address could be granted.
    if (lease.console)
        return *lease.console;
    for (quint32 candidate = kConsoleFirst; candidate <= kConsoleLast; ++candidate) {
        if ((candidate & 0xFF) == 0 || (candidate & 0xFF) == 0xFF || m_consoles.count(candidate))
            continue;
        m_consoles[candidate] = lease.id;
        lease.console = candidate;
        notifyPeer(lease);
        return candidate;
    }
    throw ApiFailure(503, QStringLiteral("pool_exhausted"),
                     QStringLiteral("نشانی آزادی برای کنسول نمانده؛ کمی بعد دوباره امتحان کن."));
}

void LeaseBook::releaseConsole(TunnelLeaseRecord& lease)
{
    if (!lease.console)
        return;
    m_consoles.erase(*lease.console);
    lease.console.reset();
    notifyPeer(lease);
}

QJsonObject LeaseBook::leaseJson(const TunnelLeaseRecord& lease, const GameRoutes& routes) const
{
    QStringList allowed = routes.allowedIps;
    // The gateway /32 is appended only when the game's routes lack it, so it appears exactly once.
    const QString gatewayHost = ipv4::text(m_gateway) + QStringLiteral("/32");
    if (!allowed.contains(gatewayHost))
        allowed.append(gatewayHost);
    QJsonObject out;
    out.insert(QStringLiteral("id"), lease.id);
    out.insert(QStringLiteral("endpoint"), lease.endpoint);
    out.insert(QStringLiteral("serverPublicKey"), lease.serverPublicKey);
    out.insert(QStringLiteral("address"), ipv4::text(lease.address) + QLatin1Char('/') + QString::number(m_prefixLength));
    out.insert(QStringLiteral("gateway"), ipv4::text(m_gateway));
    out.insert(QStringLiteral("allowedIps"), texts(allowed));
    if (!routes.udpAllowedIps.isEmpty())
        out.insert(QStringLiteral("udpAllowedIps"), texts(routes.udpAllowedIps));
    if (!routes.tcpAllowedIps.isEmpty())
        out.insert(QStringLiteral("tcpAllowedIps"), texts(routes.tcpAllowedIps));
    out.insert(QStringLiteral("domains"), texts(routes.domains));
    out.insert(QStringLiteral("excludedIps"), texts(routes.excludedIps));
    out.insert(QStringLiteral("obfuscation"), m_obfuscation);
    out.insert(QStringLiteral("expiresAt"), isoText(lease.expiresAt));
    out.insert(QStringLiteral("renewAfterSeconds"), m_renewAfterSeconds);
    if (!m_dns.isEmpty())
        out.insert(QStringLiteral("dns"), m_dns);
    out.insert(QStringLiteral("mtu"), m_mtu);
    return out;
}

QString LeaseBook::gatewayPrefix() const
{
    return ipv4::text(m_gateway) + QLatin1Char('/') + QString::number(m_prefixLength);
}

QString LeaseBook::consoleGatewayPrefix()
{
    return ipv4::text(kConsoleGateway) + QStringLiteral("/16");
}

QJsonObject LeaseBook::consoleJson(quint32 address)
{
    QJsonObject out;
    out.insert(QStringLiteral("address"), ipv4::text(address));
    out.insert(QStringLiteral("prefixLength"), 16);
    out.insert(QStringLiteral("gateway"), ipv4::text(kConsoleGateway));
    // The console gateway also serves as the DNS address.
    out.insert(QStringLiteral("dns"), ipv4::text(kConsoleGateway));
    return out;
}

}
