/*
 * Shared helpers for the connection code: log writes that accept a null log, endpoint host
 * parsing, the cancellation message, and teardown steps that swallow their own failures so a
 * teardown sequence keeps going. tunnelDnsOf and releaseLease read the ConnectionParts a
 * connection runs with.
 */
#include "connection/connection_steps.h"

#include "app/log_line.h"
#include "app/task_group.h"
#include "connection/connection_logging.h"
#include "connection/connection_parts.h"
#include "routing/local_name_server.h"
#include "tunnel/connection_log.h"

namespace velmora::connectionSteps {

void writeLine(ConnectionLog* log, const QString& text)
{
    if (log)
        log->line(text);
}

ConnectionLogSink sinkFor(ConnectionLog* log)
{
    return [log](const QString& text) { writeLine(log, text); };
}

QString endpointHost(const QString& endpoint)
{
    // Field 0 of a split on ':', so "host:51820" gives "host"; an endpoint without a colon comes
    // back whole.
    return endpoint.section(QLatin1Char(':'), 0, 0);
}

QString cancelledMessage(bool trial)
{
    return trial ? QStringLiteral("امتحان متوقف شد.") : QStringLiteral("اتصال لغو شد.");
}

void stopServer(std::unique_ptr<LocalNameServer>& server)
{
    if (!server)
        return;
    server->stop();
    // release() empties the unique_ptr before Qt's deferred deletion, so a second call stops at
    // the null check.
    server.release()->deleteLater();
}

QCoro::Task<> quietly(QCoro::Task<> step)
{
    try {
        co_await std::move(step);
    } catch (...) {
        // The catch-all also takes exceptions not derived from std::exception.
        logLine(lcConnection(), QStringLiteral("برچیدن کامل نشد: ") + currentExceptionText());
    }
}

TunnelDns tunnelDnsOf(const ConnectionParts& parts)
{
    return parts.resolver ? TunnelDns(parts.resolver) : TunnelDns(parts.programs);
}

QCoro::Task<> releaseLease(std::shared_ptr<const ConnectionParts> parts, QString leaseId)
{
    // A release that got no answer keeps the note: the next start tries again.
    const bool released = co_await parts->backend->releaseLeaseQuietly(leaseId);
    // forgetLease is optional; the note is dropped only after a confirmed release.
    if (released && parts->forgetLease)
        parts->forgetLease(leaseId);
}

}
