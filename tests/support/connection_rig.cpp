#include "support/connection_rig.h"

#include "routing/local_name_server.h"
#include "support/fake_dns_upstream.h"

#include <QCoroTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

using namespace std::chrono_literals;

namespace velmora::test {

// The fixed JSON goes through TunnelLease::fromJson, so the sample is parsed as a backend reply
// would be; only the id varies between calls.
TunnelLease FakeTunnelBackend::sampleLease(const QString& id)
{
    QJsonObject obfuscation;
    for (const char* key : {"jc", "jmin", "jmax", "s1", "s2", "s3", "s4"})
        obfuscation.insert(QLatin1String(key), 4);
    obfuscation.insert("h1", "100-200");
    obfuscation.insert("h2", "300-400");
    obfuscation.insert("h3", "500-600");
    obfuscation.insert("h4", "700-800");
    obfuscation.insert("i1", "<b 0x01>");
    QJsonObject json;
    json.insert("id", id);
    json.insert("endpoint", "203.0.113.9:51820");
    json.insert("serverPublicKey", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    json.insert("address", "10.70.0.2/16");
    json.insert("gateway", "10.70.0.1");
    json.insert("allowedIps", QJsonArray{"198.51.100.0/28"});
    json.insert("obfuscation", obfuscation);
    json.insert("expiresAt", "2030-01-01T00:00:00Z");
    json.insert("renewAfterSeconds", 120);
    json.insert("dns", "9.9.9.9");
    return TunnelLease::fromJson(json);
}

namespace {
ApiError closedClient()
{
    return ApiError(QStringLiteral("network_unreachable"), QStringLiteral("به سرور وصل نشدیم. اینترنتت را بررسی کن."));
}
}

// A closed backend throws before recording anything. The per-node in-flight count rises before the
// optional sleep and falls after it, so overlap shows up in mostInFlightForOneNode: two requests
// for node "a" waiting on leaseDelay together make it 2. A refusal is thrown after the delay, so a
// refused request never touches granted or held.
QCoro::Task<TunnelLease> FakeTunnelBackend::requestLease(LeaseRequest request)
{
    if (closed)
        throw closedClient();
    leaseRequests.append(request);
    const QString node = request.nodeId;
    mostInFlightForOneNode = std::max(mostInFlightForOneNode, ++inFlight[node]);
    if (leaseDelay.count() > 0)
        co_await QCoro::sleepFor(leaseDelay);
    --inFlight[node];
    if (leaseRefusal)
        throw *leaseRefusal;
    // The suffix is the number of requests recorded so far, this one included, and refused
    // requests advance it too: the third request overall, for node "x", gets "lease-x-3".
    TunnelLease lease = sampleLease(QStringLiteral("lease-%1-%2").arg(node).arg(leaseRequests.size()));
    // shapeLease runs before the id is recorded in granted, so any change it makes reaches the
    // returned lease.
    if (shapeLease)
        shapeLease(lease);
    granted.append(lease.id);
    // held is grants minus successful releases; mostLeasesAtOnce keeps its peak.
    mostLeasesAtOnce = std::max(mostLeasesAtOnce, ++held);
    co_return lease;
}

QCoro::Task<QDateTime> FakeTunnelBackend::renewLease(QString leaseId)
{
    if (closed)
        throw closedClient();
    // The id is recorded before a queued answer is consumed, so renewed also lists renewals that
    // failed.
    renewed.append(leaseId);
    if (!renewals.isEmpty()) {
        // Each call consumes one queued answer; an empty optional in the queue means that renewal
        // succeeds.
        const std::optional<ApiError> answer = renewals.takeFirst();
        if (answer)
            throw *answer;
    }
    co_return QDateTime::currentDateTimeUtc().addSecs(600);
}

QCoro::Task<> FakeTunnelBackend::releaseLease(QString leaseId)
{
    if (closed)
        throw closedClient();
    if (releaseDelay.count() > 0)
        co_await QCoro::sleepFor(releaseDelay);
    // A failing release throws before released and held change, so the lease still counts as held.
    if (releaseFailure)
        throw *releaseFailure;
    released.append(leaseId);
    --held;
}

QCoro::Task<QList<PingTarget>> FakeTunnelBackend::fetchPingTargets(QString)
{
    ++targetFetches;
    const QList<PingTarget> list = targets;
    co_return list;
}

QCoro::Task<ConsoleAllocation> FakeTunnelBackend::requestConsoleAllocation(std::optional<QString> leaseId,
                                                                           std::optional<QString> preferred)
{
    // Recorded before the lease check, so a request without a lease still appears, as "- -" when
    // neither value is given.
    consoleRequests << leaseId.value_or(QStringLiteral("-")) + QLatin1Char(' ') + preferred.value_or(QStringLiteral("-"));
    if (!leaseId)
        throw ApiError(QStringLiteral("validation_failed"), QStringLiteral("اتصالی برقرار نیست."));
    co_return ConsoleAllocation{preferred.value_or(QStringLiteral("10.66.4.20")), 16, QStringLiteral("10.66.0.1"),
                                QStringLiteral("10.66.0.1")};
}

QCoro::Task<> FakeTunnelBackend::releaseConsoleAllocation(std::optional<QString>)
{
    co_return;
}

// m_folder is declared before m_log, so the temporary folder exists when the log is constructed in
// it.
ConnectionRig::ConnectionRig()
    : m_log(std::make_unique<ConnectionLog>(m_folder.filePath(QStringLiteral("tunnel.log"))))
{
    // Any command without a scripted answer exits with code 1.
    programs.setFallback(CommandResult{1, QStringLiteral("not here")});
}

ConnectionTiming ConnectionRig::quickTiming()
{
    ConnectionTiming timing;
    timing.gatewayLimit = 400ms;
    timing.trialGatewayLimit = 400ms;
    timing.gatewayPause = 10ms;
    timing.targetListWait = 200ms;
    timing.statusPeriod = 10s; // one cycle at once, the next one after the test
    timing.statusTargetInterval = 5ms;
    timing.renewalSecond = 1ms;
    timing.renewalFloor = 1ms;
    timing.reconnectSpacing = {20ms, 40ms, 80ms, 160ms, 320ms};
    timing.routeSettle = 20ms;
    return timing;
}

ConnectionParts ConnectionRig::parts()
{
    ConnectionParts parts;
    parts.backend = backend;
    parts.makeKeys = []() -> QCoro::Task<TunnelKeyPair> {
        co_return TunnelKeyPair{QStringLiteral("cHJpdmF0ZS1rZXktZm9yLWEtdGVzdC1vbmx5LTAwMDA="),
                                QStringLiteral("cHVibGljLWtleS1mb3ItYS10ZXN0LW9ubHktMDAwMDA=")};
    };
    // The rig owns the log; openLog only lends a raw pointer to it.
    ConnectionLog* log = m_log.get();
    parts.openLog = [log]() -> QCoro::Task<ConnectionLog*> { co_return log; };
    parts.bringUp = [this](QString text, QString localAddress) { return bringUp(std::move(text), std::move(localAddress)); };
    parts.takeDown = [this] { return takeDown(); };
    // Setting engineKilled simulates the engine's host dying without a takeDown call.
    parts.tunnelAlive = [this](QString) -> QCoro::Task<bool> { co_return engineUp && !engineKilled; };
    // Duplicates are appended as well; note stays the earliest lease still noted.
    parts.keepLease = [this](QString leaseId) {
        notes.append(leaseId);
        everNoted.append(leaseId);
        note = notes.constFirst();
    };
    // Every copy of the id is removed, and note falls to the next remaining lease, or to none.
    parts.forgetLease = [this](QString leaseId) {
        notes.removeAll(leaseId);
        note = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes.constFirst());
    };
    parts.probeAvailable = []() -> QCoro::Task<bool> { co_return true; };
    parts.probeMeasure = [this](QString, QString, std::chrono::milliseconds) { return probe(); };
    parts.pinEndpoint = [this](QString host) -> QCoro::Task<std::optional<EndpointPin>> {
        pinned = host;
        co_return EndpointPin{host, 7, QStringLiteral("Ethernet"), QStringLiteral("192.168.1.1"), true};
    };
    // unpins counts only unpins made while something was pinned, so repeated unpins do not inflate
    // it.
    parts.unpinEndpoint = [this]() -> QCoro::Task<> {
        if (pinned)
            ++unpins;
        pinned.reset();
        co_return;
    };
    parts.describeEndpoint = [](ConnectionLog*, QString) -> QCoro::Task<> { co_return; };
    parts.lookup = [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); };
    parts.startNameServer = [this](const TunnelLease& lease, bool alwaysStart, NameServerCallbacks callbacks,
                                   UapiClient::ProblemSink) -> std::unique_ptr<LocalNameServer> {
        // The flag is recorded even when starting is refused, which returns no server.
        nameServerAlwaysStart.append(alwaysStart);
        if (!nameServerAllowed)
            return nullptr;
        NameServerOptions options;
        options.listenPort = freeUdpPort();
        AllowAddresses allow = [](const QStringList&, bool) -> QCoro::Task<QStringList> { co_return QStringList(); };
        return LocalNameServer::start(alwaysStart, lease.domains, std::move(callbacks), std::move(allow), lease.dns,
                                      options);
    };
    parts.programs = programs.runner();
    parts.pingGateway = [this](QString, QString) { return pingGateway(); };
    parts.reconnectAllowed = [this] { return reconnect; };
    parts.resumeWatch = resumeWatch;
    parts.routeWatch = routeWatch;
    parts.defaultRoute = [this]() -> QCoro::Task<std::optional<GatewayInfo>> {
        ++routeReads;
        const std::optional<GatewayInfo> now = route; // GCC 12 moves from a member named in co_return
        co_return now;
    };
    parts.recheckSharing = [this] { ++sharingRechecks; };
    parts.probeTarget = [](PingTarget, QString, std::shared_ptr<UdpPinger>) -> QCoro::Task<std::optional<int>> {
        co_return 30;
    };
    return parts;
}

// Strips each record's time prefix: "12:00:01  3.2 s  connected" becomes "connected", while "=== "
// headings are kept whole, trimmed.
QStringList ConnectionRig::logLines() const
{
    QFile file(m_folder.filePath(QStringLiteral("tunnel.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // Each record: "hh:mm:ss  " + elapsed + " s  " + text; headings on a line of their own.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line that trims to 8 characters with two colons is taken as a bare wall time and
        // dropped.
        if (line.trimmed().size() == 8 && line.count(QLatin1Char(':')) == 2)
            continue; // the wall time that stands above a heading
        const qsizetype at = line.indexOf(QStringLiteral(" s  "));
        lines.append(at >= 0 && !line.startsWith(QStringLiteral("=== ")) ? line.mid(at + 4) : line.trimmed());
    }
    return lines;
}

QCoro::Task<> ConnectionRig::bringUp(QString text, QString)
{
    // The text is recorded before the delay and the error, so failed bring-ups still appear in
    // configTexts.
    configTexts.append(text);
    if (bringUpDelay.count() > 0)
        co_await QCoro::sleepFor(bringUpDelay);
    if (bringUpError)
        throw *bringUpError;
    engineUp = true;
    engineKilled = false; // a new engine host
}

QCoro::Task<> ConnectionRig::takeDown()
{
    // takeDowns rises at once, but engineUp clears only after the delay, so the tunnel counts as
    // alive while it is being taken down.
    ++takeDowns;
    if (takeDownDelay.count() > 0)
        co_await QCoro::sleepFor(takeDownDelay);
    engineUp = false;
}

QCoro::Task<std::optional<int>> ConnectionRig::pingGateway()
{
    ++gatewayPings;
    // The hook sees the already raised count, before any answer is given.
    if (onGatewayPing)
        onGatewayPing();
    // Answers only while the engine is up and the count has reached gatewayAnswersFrom: with 3,
    // the first two pings get none.
    if (engineUp && gatewayAnswersFrom > 0 && gatewayPings >= gatewayAnswersFrom)
        co_return gatewayMs;
    co_return std::nullopt;
}

QCoro::Task<std::optional<int>> ConnectionRig::probe()
{
    // probesRunning rises before the delay and falls after it, so overlapping probes raise
    // mostProbesAtOnce.
    mostProbesAtOnce = std::max(mostProbesAtOnce, ++probesRunning);
    if (probeDelay.count() > 0)
        co_await QCoro::sleepFor(probeDelay);
    --probesRunning;
    co_return probeMs;
}

}
