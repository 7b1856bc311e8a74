// Connect benchmark: the time from `connect` to connected against the development backend and
// the development engine, median of 10, split into its phases: the lease request, the checks
// before the engine's service, starting its host, the engine's own start (host running to
// its address on the interface, as the kernel tells it), the client noticing that address,
// the wait for the gateway's first answer and the rest. The client's own share is all of it
// but the engine's start and the node's delay. Needs root: it runs in a network namespace of
// its own (TUN interface, port 53). Prints "name: value unit" lines.
//   BENCH_CONNECTS     number of connects (10)
//   BENCH_NODE_DELAY_MS the exit node's echo delay (0: only the client's own time is counted)
#include "api/tunnel_api.h"
#include "latency/cancel_token.h"
#include "connection/connection_controller.h"
#include "connection/connection_factory.h"
#include "support/dev_seed.h"
#include "support/dev_server_fixture.h"
#include "support/network_namespace.h"
#include "address_clock.h"
#include "platform/service_control.h"
#include "timed_backend.h"
#include "timed_service_control.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace velmora;

namespace {

// What one connect spent where.
struct Phases
{
    using Clock = std::chrono::steady_clock;

    Clock::time_point start;
    double bringUpStart = 0;
    double bringUpEnd = 0;
    double firstAnswer = -1;
    QString localAddress;

    void restart()
    {
        start = Clock::now();
        firstAnswer = -1;
    }
    double at(Clock::time_point moment) const
    {
        return std::chrono::duration<double, std::milli>(moment - start).count();
    }
    double now() const { return at(Clock::now()); }
};

QCoro::Task<> timeBringUp(QCoro::Task<> running, std::shared_ptr<Phases> phases)
{
    co_await std::move(running);
    phases->bringUpEnd = phases->now();
}

QCoro::Task<std::optional<int>> timeGateway(QCoro::Task<std::optional<int>> running, std::shared_ptr<Phases> phases)
{
    const std::optional<int> ms = co_await std::move(running);
    if (ms && phases->firstAnswer < 0)
        phases->firstAnswer = phases->now();
    co_return ms;
}

template <typename T>
std::optional<T> wait(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    bool done = false;
    auto runner = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(inner));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
        }
        done = true;
        loop.quit();
    };
    auto running = runner(std::move(task));
    if (!done)
        loop.exec();
    return result;
}

bool waitVoid(QCoro::Task<> task)
{
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    return wait(wrapped(std::move(task))).value_or(false);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void line(const char* name, double value, const char* unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    if (::geteuid() != 0) {
        std::puts("skipped: the connect benchmark needs root for its network namespace");
        return 0;
    }
    test::NetworkNamespace space;
    if (!space.entered())
        return 1;
    QCoreApplication app(argc, argv);
    const int connects = qEnvironmentVariableIntValue("BENCH_CONNECTS") > 0 ? qEnvironmentVariableIntValue("BENCH_CONNECTS") : 10;
    const int nodeDelay = qEnvironmentVariableIsSet("BENCH_NODE_DELAY_MS") ? qEnvironmentVariableIntValue("BENCH_NODE_DELAY_MS") : 0;

    QTemporaryDir data;
    QTemporaryDir run;
    qputenv("VELMORA_DATA_DIR", data.path().toUtf8());
    qputenv("VELMORA_RUN_DIR", run.path().toUtf8());

    test::DevServerFixture backend;
    if (!backend.start()) {
        std::fprintf(stderr, "backend: %s\n", qPrintable(backend.error()));
        return 1;
    }
    const QString token = backend.login(QStringLiteral("9121234567"));
    QJsonObject node;
    node.insert("delayMs", nodeDelay);
    node.insert("jitterMs", 0);
    backend.post(QStringLiteral("/__dev/nodes/") + test::seed::kExitNode, node);
    const auto upstream = test::seed::startLeaseNameServer();

    bench::AddressClock addressClock;
    if (!addressClock.listening()) {
        std::fprintf(stderr, "cannot listen to the kernel's address notices\n");
        return 1;
    }
    auto service = std::make_shared<bench::TimedServiceControl>(platform::makeServiceControl());

    ConnectionSetup setup;
    setup.engine.serviceControl = service;
    setup.engine.executablePath = QStringLiteral(VELMORA_EXECUTABLE);
    setup.engine.engineDirectory = QStringLiteral(VELMORA_ENGINE_DIR);
    auto timed = std::make_shared<bench::TimedBackend>(std::make_shared<TunnelApi>(token, backend.baseUrl()));
    ConnectionParts parts = makeConnectionParts(timed, setup);
    auto phases = std::make_shared<Phases>();
    const auto bringUp = parts.bringUp;
    parts.bringUp = [bringUp, phases](QString text, QString address) {
        phases->bringUpStart = phases->now();
        phases->localAddress = address;
        return timeBringUp(bringUp(std::move(text), std::move(address)), phases);
    };
    const auto pingGateway = parts.pingGateway;
    parts.pingGateway = [pingGateway, phases](QString host, QString source) {
        return timeGateway(pingGateway(std::move(host), std::move(source)), phases);
    };
    ConnectionController controller(std::move(parts));

    QList<double> totals, leases, checks, hostStarts, engineStarts, notices, gateways, others, own;
    for (int i = 0; i < connects; ++i) {
        phases->restart();
        const auto config =
            wait(controller.connect(CancelToken::make(), test::seed::kGame, test::seed::kExitNode, std::nullopt));
        const double total = phases->now();
        const auto appeared = addressClock.appeared(phases->localAddress);
        if (!config || phases->firstAnswer < 0 || !appeared) {
            std::fprintf(stderr, "connect %d failed\n", i + 1);
            return 1;
        }
        const double asked = phases->at(bench::TimedServiceControl::at(service->asked));
        const double started = phases->at(bench::TimedServiceControl::at(service->started));
        const double present = phases->at(*appeared);
        if (present < phases->bringUpStart) {
            std::fprintf(stderr, "connect %d: the kernel's notice of %s was not seen\n", i + 1, qPrintable(phases->localAddress));
            return 1;
        }
        totals.append(total);
        leases.append(timed->lastLeaseMs);
        checks.append(asked - phases->bringUpStart);
        hostStarts.append(started - asked);
        engineStarts.append(present - started);
        notices.append(phases->bringUpEnd - present);
        gateways.append(phases->firstAnswer - phases->bringUpEnd);
        others.append(total - leases.constLast() - (phases->bringUpEnd - phases->bringUpStart) - gateways.constLast());
        own.append(total - engineStarts.constLast() - nodeDelay);
        waitVoid(controller.disconnect());
    }

    std::printf("connects: %d runs\nnode_delay: %d ms\n", connects, nodeDelay);
    line("connect_median", median(totals), "ms");
    line("connect_lease_median", median(leases), "ms");
    // Elevation, the engine files' digests and the configuration file.
    line("connect_checks_median", median(checks), "ms");
    line("connect_host_start_median", median(hostStarts), "ms");
    line("connect_engine_start_median", median(engineStarts), "ms");
    // From the address on the interface to the bring-up's return.
    line("connect_interface_notice_median", median(notices), "ms");
    line("connect_first_gateway_answer_median", median(gateways), "ms");
    // Key pair, names, pin, name server, ping targets, log and the steps after the answer.
    line("connect_other_median", median(others), "ms");
    line("connect_client_share_median", median(own), "ms");
    line("connect_max", *std::max_element(totals.cbegin(), totals.cend()), "ms");
    std::printf("target: client share < 50 ms\n");
    controller.dispose();
    return 0;
}
