// DNS relay benchmark: queries on loopback straight to an upstream responder, through the
// local name server (names outside the game's list, and game names whose addresses are
// already open) and through dnsmasq relaying to the same upstream without a cache.
// Prints "name: value unit" lines; latency is the added time over the direct query.
// `bench_dns_relay dnsperf` loads the same relays with dnsperf instead (dnsperf_mode.h).
// On a busy machine the tails are mostly scheduling; `chrt -f 20` shields every party
// alike (dnsmasq inherits it) when comparing throughput.
#include "routing/dns_message.h"
#include "routing/local_name_server.h"
#include "tunnel/uapi_client.h"
#include "dnsperf_mode.h"
#include "engine_stand_in.h"
#include "udp_load.h"
#include "upstream_responder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <cstdio>
#include <pthread.h>
#include <thread>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Binds a throwaway UDP socket to port 0 on loopback so the kernel picks a free port, and returns
// that number; the socket closes on return, which releases the port for the name server or dnsmasq
// to bind.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Each request gets its own name, q0.<domain>, q1.<domain> and so on from n, in a query carrying
// the given ID; with game.test the names fall under the "*.game.test" pattern given to the name
// server.
QueryMaker namesUnder(const QString& domain)
{
    return [domain](std::uint16_t id, int n) {
        return dns::buildQuery(id, QStringLiteral("q%1.%2").arg(n).arg(domain)).toStdString();
    };
}

// Prints one result line with one decimal, as "dns_relay.direct.median: 41.3 us"; integer counts
// passed here print as 12.0.
void line(const char* name, double value, const char* unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
}

// dnsmasq forwarding everything to the upstream, cache off so every query is relayed.
bool startDnsmasq(QProcess& process, const QTemporaryDir& dir, quint16 port, quint16 upstream)
{
    // With a folder list given, only those three folders are searched, not PATH; an empty result
    // means dnsmasq is absent and the benchmark goes on without it.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dnsmasq"), {"/usr/sbin", "/sbin", "/usr/bin"});
    if (program.isEmpty())
        return false;
    process.setProgram(program);
    process.setArguments({"--keep-in-foreground", "--conf-file=/dev/null", QStringLiteral("--port=%1").arg(port),
                          "--listen-address=127.0.0.1", "--bind-interfaces", "--no-resolv", "--no-hosts",
                          QStringLiteral("--server=127.0.0.1#%1").arg(upstream), "--cache-size=0",
                          "--pid-file=" + dir.filePath("dnsmasq.pid"), "--log-facility=" + dir.filePath("dnsmasq.log")});
    process.start();
    // True once the process has launched within three seconds, which does not mean it is bound
    // yet; callers probe it before measuring.
    return process.waitForStarted(3000);
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Unset, zero or negative values fall back to 3000 latency rounds and 3000 ms of throughput
    // load.
    const int rounds = qEnvironmentVariableIntValue("DNS_RELAY_ROUNDS") > 0 ? qEnvironmentVariableIntValue("DNS_RELAY_ROUNDS") : 3000;
    const auto duration = std::chrono::milliseconds(
        qEnvironmentVariableIntValue("DNS_RELAY_MS") > 0 ? qEnvironmentVariableIntValue("DNS_RELAY_MS") : 3000);
    constexpr int kClients = 32;

    // Its answering thread starts on construction; every path, direct or relayed, ends at this one
    // port.
    UpstreamResponder upstream;

    NameServerOptions options;
    options.listenPort = freePort();
    options.upstreamPort = upstream.port();
    // The game's addresses are open on the tunnel's peer already: the control channel
    // client learns that once and then has nothing to add.
    EngineStandIn engine("c53201039adba14be71f886da1d8dbe9eebded08cb111b75340078999aa9f038", "203.0.113.10/32");
    // The route callback reports success with an empty message every time; control channel
    // problems are only printed to stderr.
    auto uapi = std::make_unique<UapiClient>(
        QStringLiteral("xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg="), QStringLiteral("5.6.7.8:51820"),
        [](const QString& problem) { std::fprintf(stderr, "dns_relay: control channel: %s\n", qPrintable(problem)); },
        [](QString) -> QCoro::Task<TunnelRouteOutcome> { co_return TunnelRouteOutcome{true, QString()}; },
        UapiClient::Options{QStringLiteral("velmora"), engine.path(), std::chrono::seconds(1)});
    // A null result means the server did not start, and the benchmark exits with 1.
    auto server = LocalNameServer::start(false, {"*.game.test"}, {}, std::move(uapi), QStringLiteral("127.0.0.1"), options);
    if (!server) {
        std::fprintf(stderr, "dns_relay: the local name server did not start\n");
        return 1;
    }

    // Holds dnsmasq's pid file and log, and is removed when main returns.
    QTemporaryDir dir;
    QProcess dnsmasq;
    const quint16 dnsmasqPort = freePort();
    const bool haveDnsmasq = startDnsmasq(dnsmasq, dir, dnsmasqPort, upstream.port());
    if (!haveDnsmasq)
        std::fprintf(stderr, "dns_relay: dnsmasq not found; run bench/dns_relay/run.sh to install it\n");

    if (argc > 1 && QByteArray(argv[1]) == "dnsperf") {
        int code = 0;
        // The load runs on its own thread because the main thread must sit in app.exec() for the
        // name server to answer; code is read only after join.
        std::thread worker([&] {
            pthread_setname_np(pthread_self(), "dnsperf-turns");
            if (haveDnsmasq) {
                // dnsmasq takes a moment to bind; wait until it answers.
                const QueryMaker probe = namesUnder(QStringLiteral("other.test"));
                // Up to 50 probes, each taking up to the one-second answer wait plus a 100 ms
                // sleep, stopping at the first answered query.
                for (int i = 0; i < 50 && measureLatency({{"dnsmasq", dnsmasqPort}}, {probe}, 1)[0].micros.empty(); ++i)
                    std::this_thread::sleep_for(100ms);
            }
            // Port 0 tells the dnsperf mode there is no dnsmasq to load.
            code = runDnsperfMode({options.listenPort, haveDnsmasq ? dnsmasqPort : quint16(0), dir.path().toStdString()});
            // Queued so quit runs on the main thread and ends app.exec() there; join then collects
            // the finished worker.
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        app.exec();
        worker.join();
        server->stop();
        if (haveDnsmasq) {
            dnsmasq.terminate();
            dnsmasq.waitForFinished(3000);
        }
        return code;
    }

    // direct asks the upstream responder itself and is the baseline the relays are compared with.
    const Target direct{"direct", upstream.port()};
    const Target velmora{"velmora", options.listenPort};
    const Target viaDnsmasq{"dnsmasq", dnsmasqPort};
    const QueryMaker other = namesUnder(QStringLiteral("other.test"));
    const QueryMaker game = namesUnder(QStringLiteral("game.test"));

    std::vector<LatencySeries> latency;
    Throughput directRate, otherRate, gameRate, dnsmasqRate;
    // As above, measuring stays off the main thread so its event loop serves the name server;
    // latency and the rates are read only after join.
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), "relay-clients");
        if (haveDnsmasq) {
            // dnsmasq takes a moment to bind; wait until it answers.
            for (int i = 0; i < 50 && measureLatency({viaDnsmasq}, {other}, 1)[0].micros.empty(); ++i)
                std::this_thread::sleep_for(100ms);
        }
        // Warm-up results are thrown away.
        measureLatency({direct, velmora, velmora}, {other, other, game}, 200); // warm-up
        std::vector<Target> targets{direct, velmora, velmora};
        std::vector<QueryMaker> makers{other, other, game};
        if (haveDnsmasq) {
            targets.push_back(viaDnsmasq);
            makers.push_back(other);
        }
        // Series come back in target order: 0 direct, 1 other names, 2 game names, 3 dnsmasq when
        // present; the report indexes them so.
        latency = measureLatency(targets, makers, rounds);
        // Short turns taken in rotation, so a change in the machine's load hits every
        // relay alike.
        constexpr int kTurns = 6;
        // With the default 3000 ms, each path gets six turns of 500 ms.
        const auto turn = duration / kTurns;
        std::vector<std::pair<Throughput*, std::pair<Target, QueryMaker>>> runs{
            {&directRate, {direct, other}}, {&otherRate, {velmora, other}}, {&gameRate, {velmora, game}}};
        if (haveDnsmasq)
            runs.push_back({&dnsmasqRate, {viaDnsmasq, other}});
        // DNS_RELAY_ONLY=game (or other, dnsmasq, direct) loads one path alone, for profiling.
        const QByteArray only = qgetenv("DNS_RELAY_ONLY");
        for (int i = 0; i < kTurns; ++i) {
            for (auto& [total, what] : runs) {
                const bool isGame = total == &gameRate;
                // Both velmora runs share one target label, so they are told apart by the total
                // they feed; the others use "direct" or "dnsmasq".
                const std::string label = isGame ? "game" : total == &otherRate ? "other" : what.first.label;
                if (!only.isEmpty() && only.toStdString() != label)
                    continue;
                const Throughput one = measureThroughput(what.first, what.second, kClients, turn);
                // Each turn adds a sixth of its rate, giving the mean over six turns: 30000, 32000
                // and four of 31000 queries/s make 31000; losses are summed.
                total->queriesPerSecond += one.queriesPerSecond / kTurns;
                total->lost += one.lost;
            }
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    worker.join();
    server->stop();
    if (haveDnsmasq) {
        dnsmasq.terminate();
        dnsmasq.waitForFinished(3000);
    }

    // Added latency is the relay's percentile minus the direct one: a direct median of 40 us and a
    // relay median of 55 us print 15 us.
    const double directMedian = percentile(latency[0].micros, 0.5);
    const double directP99 = percentile(latency[0].micros, 0.99);
    line("dns_relay.direct.median", directMedian, "us");
    line("dns_relay.direct.p99", directP99, "us");
    line("dns_relay.other_names.added_median", percentile(latency[1].micros, 0.5) - directMedian, "us");
    line("dns_relay.other_names.added_p99", percentile(latency[1].micros, 0.99) - directP99, "us");
    line("dns_relay.game_names.added_median", percentile(latency[2].micros, 0.5) - directMedian, "us");
    line("dns_relay.game_names.added_p99", percentile(latency[2].micros, 0.99) - directP99, "us");
    if (haveDnsmasq) {
        line("dns_relay.dnsmasq.added_median", percentile(latency[3].micros, 0.5) - directMedian, "us");
        line("dns_relay.dnsmasq.added_p99", percentile(latency[3].micros, 0.99) - directP99, "us");
    }
    line("dns_relay.throughput.direct", directRate.queriesPerSecond, "queries/s");
    line("dns_relay.throughput.other_names", otherRate.queriesPerSecond, "queries/s");
    line("dns_relay.throughput.game_names", gameRate.queriesPerSecond, "queries/s");
    if (haveDnsmasq) {
        line("dns_relay.throughput.dnsmasq", dnsmasqRate.queriesPerSecond, "queries/s");
        // Relay throughput as a share of dnsmasq's: 27000 against 30000 queries/s prints 90.0 %.
        line("dns_relay.throughput.other_names_vs_dnsmasq", 100.0 * otherRate.queriesPerSecond / dnsmasqRate.queriesPerSecond, "%");
        line("dns_relay.throughput.game_names_vs_dnsmasq", 100.0 * gameRate.queriesPerSecond / dnsmasqRate.queriesPerSecond, "%");
    }
    // Losses from the relay throughput turns plus every reported latency series; warm-up losses
    // are not included.
    int lost = otherRate.lost + gameRate.lost + dnsmasqRate.lost;
    for (const LatencySeries& series : latency)
        lost += series.lost;
    line("dns_relay.lost_queries", lost, "queries");
    line("dns_relay.control_channel_requests", engine.requests(), "requests");
    return 0;
}
