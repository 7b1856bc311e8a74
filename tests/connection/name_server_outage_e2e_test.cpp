// Live domain routing through a short outage of the lease's name server, as root in a
// network namespace of the test's own: the connection's name server gives up on the silent
// upstream and hands the tunnel the lease's DNS, keeps asking, and takes live routing back
// once the upstream answers again. The check period is shortened from 30 s.
#include "connection/name_server_launch.h"
#include "routing/dns_message.h"
#include "routing/local_name_server.h"
#include "routing/name_server_steps.h"
#include "routing/upstream_relay.h"
#include "support/connection_rig.h"
#include "support/coro_test.h"
#include "support/dns_test_messages.h"
#include "support/fake_dns_upstream.h"
#include "support/fake_runner.h"
#include "support/network_namespace.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QString kTunnelAddress = QStringLiteral("10.70.0.2");
const QString kLeaseDns = QStringLiteral("127.0.0.53");
constexpr auto kCheckPeriod = 5s;

bool hasLine(const QStringList& lines, const QString& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.endsWith(text); });
}

QStringList netshTargets(const test::FakeRunner& programs)
{
    QStringList targets;
    for (const CommandRequest& call : programs.callsTo(QStringLiteral("netsh"))) {
        for (const QString& argument : call.arguments)
            if (argument.startsWith(QLatin1String("address=")))
                targets.append(argument.mid(8));
    }
    return targets;
}

}

class NameServerOutageE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void liveRoutingComesBackAfterTheOutage()
    {
        // The tunnel's address, as the engine would have set it.
        QCOMPARE(QProcess::execute("ip", {"addr", "add", kTunnelAddress + "/32", "dev", "lo"}), 0);
        bool answering = true;
        test::FakeDnsUpstream upstream(
            [&](const QByteArray& query) -> std::optional<QByteArray> {
                if (!answering)
                    return std::nullopt;
                return test::dnsAnswer(query, {test::aRecord("34.1.2.3")});
            },
            QHostAddress(kLeaseDns), 53);
        QVERIFY(upstream.isListening());

        test::ConnectionRig rig;
        rig.programs.on("netsh", "dnsservers", CommandResult{0, ""});
        rig.programs.on("ipconfig", "flushdns", CommandResult{0, ""});
        QStringList opened;
        ConnectionParts parts = rig.parts();
        parts.startNameServer = [&](const TunnelLease& lease, bool alwaysStart, NameServerCallbacks callbacks,
                                    UapiClient::ProblemSink) {
            NameServerOptions options;
            options.relayLimit = 1s;
            options.upstreamCheckPeriod = kCheckPeriod;
            AllowAddresses allow = [&](const QStringList& addresses, bool) -> QCoro::Task<QStringList> {
                opened += addresses;
                co_return addresses;
            };
            return LocalNameServer::start(alwaysStart, lease.domains, std::move(callbacks), std::move(allow), lease.dns,
                                          options);
        };
        TunnelLease lease = test::FakeTunnelBackend::sampleLease(QStringLiteral("lease-outage"));
        lease.domains = {QStringLiteral("*.game.test")};
        lease.dns = kLeaseDns;
        auto server = launchNameServer(parts, lease, &rig.log());
        QVERIFY(server);
        QVERIFY(test::runVoidTask(attachTunnelAddress(server.get(), kTunnelAddress, TunnelDns(rig.programs.runner()),
                                                      [&](const QString& text) { rig.log().line(text); }, {})));
        QCOMPARE(netshTargets(rig.programs), QStringList{kTunnelAddress});

        const auto ask = [&](quint16 id) {
            return test::runTask(relayToUpstream(dns::buildQuery(id, "lobby.game.test"), QHostAddress(kTunnelAddress), 53,
                                                 1500ms), 5s)
                .value_or(std::nullopt);
        };
        QVERIFY(ask(1));
        QCOMPARE(opened, QStringList{"34.1.2.3"});

        // Ten seconds of silence while the game keeps asking: the server gives up and the
        // tunnel gets the lease's name server.
        answering = false;
        QElapsedTimer outage;
        outage.start();
        quint16 id = 2;
        while (outage.elapsed() < 10'000)
            QVERIFY(!ask(id++));
        QVERIFY(server->hasGivenUp());
        QCOMPARE(netshTargets(rig.programs), QStringList({kTunnelAddress, kLeaseDns}));
        QVERIFY(hasLine(rig.logLines(), QStringLiteral("نامسرور محلی کنار گذاشته شد — DNS روی ") + kLeaseDns));

        // The upstream answers again: within one check period live routing is back.
        answering = true;
        QElapsedTimer back;
        back.start();
        QVERIFY(test::waitUntil([&] { return !server->hasGivenUp(); }, kCheckPeriod + 3s));
        QVERIFY(back.elapsed() < 30'000);
        QVERIFY(test::waitUntil([&] { return netshTargets(rig.programs).size() == 3; }));
        QCOMPARE(netshTargets(rig.programs).constLast(), kTunnelAddress);
        QVERIFY(hasLine(rig.logLines(),
                        QStringLiteral("نامسرور بالادست دوباره جواب داد — مسیر زنده برگشت، DNS روی ") + kTunnelAddress));
        opened.clear();
        QVERIFY(ask(id++));
        QCOMPARE(opened, QStringList{"34.1.2.3"});
        server->stop();
    }
};

VELMORA_E2E_MAIN(NameServerOutageE2eTest)
#include "name_server_outage_e2e_test.moc"
