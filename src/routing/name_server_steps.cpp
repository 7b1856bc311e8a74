#include "routing/name_server_steps.h"

#include "app/log_line.h"
#include "routing/routing_logging.h"

namespace velmora {

namespace {
const QString kLoopback = QStringLiteral("127.0.0.1");

// Lines go nowhere when no sink was given.
void write(const ConnectionLogSink& log, const QString& line)
{
    if (log)
        log(line);
}
}

QCoro::Task<> attachTunnelAddress(QPointer<LocalNameServer> server, QString tunnelAddress, TunnelDns dns,
                                  ConnectionLogSink connectionLog, std::function<bool()> stillCurrent)
{
    if (!server || server->hasGivenUp())
        co_return;
    // A retry window of 0 means one bind attempt with no waiting.
    const bool listening = co_await server->addListener(tunnelAddress, std::chrono::milliseconds(0));
    if (!listening) {
        write(connectionLog, QStringLiteral("نامسرور محلی روی ") + tunnelAddress + QStringLiteral(" بالا نیامد؛ DNS تونل روی ")
                                 + kLoopback + QStringLiteral(" ماند"));
    } else if (server && (!stillCurrent || stillCurrent())) {
        // The DNS is switched only while the server exists and, when stillCurrent is given, its
        // connection is still current.
        if (co_await dns.setTunnelDns(tunnelAddress)) {
            write(connectionLog,
                  QStringLiteral("نامسرور محلی روی ") + tunnelAddress + QStringLiteral(" هم — DNS تونل همانجاست"));
        } else {
            write(connectionLog, QStringLiteral("DNS تونل به ") + tunnelAddress + QStringLiteral(" نرفت؛ روی ") + kLoopback
                                     + QStringLiteral(" ماند"));
        }
    }
    // Flushed even after a failed bind.
    co_await dns.flushDnsCache();
}

QCoro::Task<> abandonLocalNameServer(QPointer<LocalNameServer> server, QString leaseDns, TunnelDns dns,
                                     ConnectionLogSink connectionLog)
{
    logLine(lcRouting(), QStringLiteral("نامسرور محلی جواب نداد؛ برگشت به ") + leaseDns + QStringLiteral("."));
    bool consoleRemains = false;
    if (server) {
        server->giveUp();
        // giveUp keeps console listeners, so the line notes when consoles still ask the server.
        consoleRemains = !server->consoleAddresses().isEmpty();
    }
    QString line = QStringLiteral("نامسرور محلی کنار گذاشته شد — DNS روی ") + leaseDns;
    if (consoleRemains)
        line += QStringLiteral("؛ کنسول همچنان از آن میپرسد");
    write(connectionLog, line);
    if (!co_await dns.setTunnelDns(leaseDns))
        logLine(lcRouting(), QStringLiteral("برگرداندن نامسرور نشد."));
    co_await dns.flushDnsCache();
}

QCoro::Task<> resumeLocalNameServer(QPointer<LocalNameServer> server, std::optional<QString> tunnelAddress,
                                    TunnelDns dns, ConnectionLogSink connectionLog)
{
    // Runs only after a resume has cleared the given-up state.
    if (!server || server->isStopped() || server->hasGivenUp())
        co_return;
    QString line = QStringLiteral("نامسرور بالادست دوباره جواب داد — مسیر زنده برگشت");
    if (tunnelAddress) {
        const bool listening = co_await server->addListener(*tunnelAddress, std::chrono::milliseconds(0));
        const QString target = listening ? *tunnelAddress : kLoopback;
        if (co_await dns.setTunnelDns(target))
            line += QStringLiteral("، DNS روی ") + target;
        else
            line += QStringLiteral("، ولی DNS تونل به ") + target + QStringLiteral(" نرفت");
    }
    write(connectionLog, line);
    co_await dns.flushDnsCache();
}

}
