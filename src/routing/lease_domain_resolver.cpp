/*
 * Turns a lease's domain list into host-route prefixes. systemLookupIPv4 wraps one asynchronous
 * QHostInfo lookup in a coroutine with a time limit. resolveLeaseDomains starts one lookup per
 * exact name, using the given HostLookup when set and the system one otherwise. It then awaits the
 * lookups in list order, keeps each usable address once and writes a summary to the connection
 * log.
 */
#include "routing/lease_domain_resolver.h"

#include "routing/tunnel_address_filter.h"

#include <QCoroSignal>
#include <QHostInfo>
#include <QSet>
#include <memory>
#include <vector>

namespace velmora {

namespace {

// Carries one QHostInfo answer to a coroutine; dropping it drops a late answer.
class HostLookupWaiter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void finished(const QHostInfo& info);
};

}

QCoro::Task<QStringList> systemLookupIPv4(QString name, std::chrono::milliseconds limit)
{
    // The waiter is the lookup's context object and belongs to this coroutine frame; the lambda
    // captures only the raw pointer.
    auto waiter = std::make_unique<HostLookupWaiter>();
    HostLookupWaiter* raw = waiter.get();
    const int id = QHostInfo::lookupHost(name, raw, [raw](const QHostInfo& info) { Q_EMIT raw->finished(info); });
    // With a limit, qCoro yields an empty optional when no answer arrives in time. The lookup is
    // then aborted by its id and an empty list comes back.
    const auto result = co_await qCoro(raw, &HostLookupWaiter::finished, limit);
    QStringList addresses;
    if (!result) {
        QHostInfo::abortHostLookup(id);
        co_return addresses;
    }
    // A failed lookup, an unknown name included, gives an empty list rather than an error.
    if (result->error() != QHostInfo::NoError)
        co_return addresses;
    // IPv6 answers are dropped here.
    for (const QHostAddress& address : result->addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses.append(address.toString());
    }
    co_return addresses;
}

QCoro::Task<QStringList> resolveLeaseDomains(QStringList leaseDomains,
                                             std::function<void(const QString&)> connectionLog, HostLookup lookup,
                                             QString endpointAddress)
{
    // An empty endpoint address means there is no address for isTunnelableAddress to exclude.
    const std::optional<QString> endpoint =
        endpointAddress.isEmpty() ? std::nullopt : std::optional<QString>(endpointAddress);
    const QString wildcard = QStringLiteral("*.");
    QStringList names;
    int patterns = 0;
    for (const QString& entry : leaseDomains) {
        // Patterns have no addresses to look up; they are only counted for the log line.
        if (entry.startsWith(wildcard))
            ++patterns;
        else
            names.append(entry);
    }

    // Every lookup starts before the first is awaited, so they run side by side.
    std::vector<QCoro::Task<QStringList>> lookups;
    lookups.reserve(size_t(names.size()));
    for (const QString& name : names)
        lookups.push_back(lookup ? lookup(name) : systemLookupIPv4(name));
    QSet<QString> seen;
    QStringList prefixes;
    // The seen set keeps an address once even when several names resolve to it.
    for (auto& pending : lookups) {
        const QStringList addresses = co_await std::move(pending);
        for (const QString& address : addresses) {
            if (!isTunnelableAddress(address, endpoint))
                continue;
            const QString prefix = address + QStringLiteral("/32");
            if (!seen.contains(prefix)) {
                seen.insert(prefix);
                prefixes.append(prefix);
            }
        }
    }
    std::sort(prefixes.begin(), prefixes.end());

    // The line is written whenever the lease lists anything, even when no address survived. It
    // gives the exact-name count, the address count and, when there are any, the pattern count.
    if (!leaseDomains.isEmpty() && connectionLog) {
        QString line = QString::number(names.size()) + QStringLiteral(" دامنه روی این دستگاه باز شد — ")
            + QString::number(prefixes.size()) + QStringLiteral(" نشانی");
        if (patterns > 0)
            line += QStringLiteral(" (+") + QString::number(patterns) + QStringLiteral(" الگو)");
        connectionLog(line);
    }
    co_return prefixes;
}

}

#include "lease_domain_resolver.moc"
