#pragma once
// Stand-ins for everything a ConnectionController works with, each recording what was asked
// of it, so a test can drive a connection without a backend, an engine or root.
#include "api/api_error.h"
#include "api/tunnel_backend.h"
#include "connection/connection_parts.h"
#include "connection/connection_timing.h"
#include "platform/resume_watch.h"
#include "platform/route_change_watch.h"
#include "support/fake_runner.h"
#include "tunnel/connection_log.h"
#include "tunnel/tunnel_setup_error.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace velmora::test {

// A backend that grants a lease for every request, after `leaseDelay`. Once closed, every
// call fails as the real client's do.
class FakeTunnelBackend : public TunnelBackend
{
public:
    // A lease of node "n" for the request: id "lease-<n>-<count>", gateway 10.70.0.1,
    // address 10.70.0.2/16, endpoint 203.0.113.9:51820, game prefix 198.51.100.0/28.
    static TunnelLease sampleLease(const QString& id);

    QCoro::Task<TunnelLease> requestLease(LeaseRequest request) override;
    QCoro::Task<QDateTime> renewLease(QString leaseId) override;
    QCoro::Task<> releaseLease(QString leaseId) override;
    QCoro::Task<QList<PingTarget>> fetchPingTargets(QString gameId) override;
    QCoro::Task<ConsoleAllocation> requestConsoleAllocation(std::optional<QString> leaseId,
                                                            std::optional<QString> preferred) override;
    QCoro::Task<> releaseConsoleAllocation(std::optional<QString> leaseId) override;
    void close() override { closed = true; }

    // Each lease is shaped by this before it is handed out.
    std::function<void(TunnelLease&)> shapeLease;
    std::chrono::milliseconds leaseDelay{0};
    std::chrono::milliseconds releaseDelay{0};
    // Renewal answers in order; when they run out, renewals succeed.
    QList<std::optional<ApiError>> renewals;
    QList<PingTarget> targets;
    // Every lease request is refused with this, when set.
    std::optional<ApiError> leaseRefusal;
    // Every release fails with this, when set.
    std::optional<ApiError> releaseFailure;

    QList<LeaseRequest> leaseRequests;
    QStringList granted;
    QStringList renewed;
    QStringList released;
    QStringList consoleRequests; // "<lease id or -> <preferred or ->" of every console address request
    int targetFetches = 0;
    bool closed = false;
    // Lease requests in flight per exit node, and the most there ever were for one node.
    QHash<QString, int> inFlight;
    int mostInFlightForOneNode = 0;
    // Leases granted and not yet released, and the most there ever were at once.
    int held = 0;
    int mostLeasesAtOnce = 0;
};

// The whole set of stand-ins, and the parts made from them.
class ConnectionRig
{
public:
    ConnectionRig();

    // Parts wired to the stand-ins below.
    ConnectionParts parts();
    // Short waits so a test runs in well under a second.
    static ConnectionTiming quickTiming();

    std::shared_ptr<FakeTunnelBackend> backend = std::make_shared<FakeTunnelBackend>();
    FakeRunner programs; // netsh and ipconfig

    // The engine: bring-up fails with this error when set.
    std::optional<TunnelSetupError> bringUpError;
    QStringList configTexts; // every configuration brought up
    int takeDowns = 0;
    bool engineUp = false;
    bool engineKilled = false; // the engine's host died: the tunnel is no longer there
    std::chrono::milliseconds takeDownDelay{0};
    std::chrono::milliseconds bringUpDelay{0}; // the engine's service starting

    // The gateway answers with `gatewayMs` from attempt `gatewayAnswersFrom` on (never when 0).
    int gatewayAnswersFrom = 1;
    int gatewayMs = 23;
    int gatewayPings = 0;

    // The lease kept with the tunnel's files.
    std::optional<QString> note;  // the first lease noted and not yet forgotten
    QStringList notes;            // every lease noted and not yet forgotten
    QStringList everNoted;

    // The endpoint pin.
    std::optional<QString> pinned;
    int unpins = 0;

    // The local name server: started on a free loopback port only when this is set.
    bool nameServerAllowed = false;
    QList<bool> nameServerAlwaysStart; // the flag of every start

    // The engine probe: answers `probeMs` after `probeDelay`; counts probes running at once.
    std::chrono::milliseconds probeDelay{0};
    std::optional<int> probeMs = 40;
    int probesRunning = 0;
    int mostProbesAtOnce = 0;

    // Rebuilding a dead connection: the user's setting, the system's notices (the test emits
    // them), the default route read after a change, and the sharing re-checks asked for.
    bool reconnect = true;
    std::shared_ptr<platform::ResumeWatch> resumeWatch = std::make_shared<platform::ResumeWatch>();
    std::shared_ptr<platform::RouteChangeWatch> routeWatch = std::make_shared<platform::RouteChangeWatch>();
    std::optional<GatewayInfo> route = GatewayInfo{QStringLiteral("192.168.1.1"), QStringLiteral("Wi-Fi"), LinkKind::wifi};
    int routeReads = 0;
    int sharingRechecks = 0;
    // Told of every gateway ping, before it is answered.
    std::function<void()> onGatewayPing;

    // The connection log, in a folder of its own.
    QStringList logLines() const;
    ConnectionLog& log() { return *m_log; }

private:
    QCoro::Task<> bringUp(QString text, QString localAddress);
    QCoro::Task<> takeDown();
    QCoro::Task<std::optional<int>> pingGateway();
    QCoro::Task<std::optional<int>> probe();

    QTemporaryDir m_folder;
    std::unique_ptr<ConnectionLog> m_log;
};

}
