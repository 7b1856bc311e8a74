#pragma once
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace velmora {

// Looks one name up and gives its IPv4 addresses as dotted texts; nothing on failure.
using HostLookup = std::function<QCoro::Task<QStringList>(QString name)>;

// The system resolver, IPv4 only, giving up on the name after the limit.
QCoro::Task<QStringList> systemLookupIPv4(QString name, std::chrono::milliseconds limit = std::chrono::seconds(4));

// Resolves the lease's exact names (not the "*." patterns) all at once and returns their
// addresses as sorted "a.b.c.d/32" texts, keeping only those the tunnel may carry
// (isTunnelableAddress, the endpoint's address excluded). Writes the summary line to the
// connection log when the lease has any names.
QCoro::Task<QStringList> resolveLeaseDomains(QStringList leaseDomains,
                                             std::function<void(const QString&)> connectionLog,
                                             HostLookup lookup = {}, QString endpointAddress = {});

}
