#pragma once
// The connection's steps around its local name server once the tunnel is up, and when the
// upstream stops answering.
#include "routing/local_name_server.h"
#include "routing/tunnel_dns.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

namespace velmora {

using ConnectionLogSink = std::function<void(const QString&)>;

// Adds a listener on the tunnel address and, when the server is still the connection's,
// points the tunnel's DNS at it; the system cache is flushed in every case.
QCoro::Task<> attachTunnelAddress(QPointer<LocalNameServer> server, QString tunnelAddress, TunnelDns dns,
                                  ConnectionLogSink connectionLog, std::function<bool()> stillCurrent);

// The upstream went silent: stop serving this computer (a console keeps its listeners)
// and give the tunnel the lease's DNS server back.
QCoro::Task<> abandonLocalNameServer(QPointer<LocalNameServer> server, QString leaseDns, TunnelDns dns,
                                     ConnectionLogSink connectionLog);

// The upstream answers again and the server listens on 127.0.0.1 again: with a tunnel
// address (the lease does not route everything) it listens there too and the tunnel's DNS
// comes back to it.
QCoro::Task<> resumeLocalNameServer(QPointer<LocalNameServer> server, std::optional<QString> tunnelAddress,
                                    TunnelDns dns, ConnectionLogSink connectionLog);

}
