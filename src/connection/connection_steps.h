#pragma once
// Small steps the connection's code shares: log lines, teardown that never raises.
#include "routing/name_server_steps.h"
#include "routing/tunnel_dns.h"

#include <QCoroTask>
#include <QString>
#include <memory>

namespace velmora {

class ConnectionLog;
class LocalNameServer;
struct ConnectionParts;

namespace connectionSteps {

void writeLine(ConnectionLog* log, const QString& text);
ConnectionLogSink sinkFor(ConnectionLog* log);
// The host part of a lease's "host:port" endpoint.
QString endpointHost(const QString& endpoint);
// "امتحان متوقف شد." for a trial, "اتصال لغو شد." otherwise.
QString cancelledMessage(bool trial);
// Stops the server at once and frees it later: queries in flight check it before going on.
void stopServer(std::unique_ptr<LocalNameServer>& server);
// Runs a teardown step; should it raise after all, that is a log line and the rest goes on.
QCoro::Task<> quietly(QCoro::Task<> step);
// The tunnel's DNS through the parts' resolver, or through their programs without one.
TunnelDns tunnelDnsOf(const ConnectionParts& parts);
// Gives the lease back (never raises), then drops its note beside the tunnel's files.
QCoro::Task<> releaseLease(std::shared_ptr<const ConnectionParts> parts, QString leaseId);

}

}
