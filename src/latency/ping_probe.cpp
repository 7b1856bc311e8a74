/*
 * Turns a PingProbe into repeated ICMP or TCP attempts and reduces them to a PingReading. pingHost
 * and internetBaseline then take the median of its samples.
 */
#include "latency/ping_probe.h"

#include "latency/icmp_ping.h"
#include "latency/ping_summary.h"
#include "latency/tcp_connect_time.h"

using namespace std::chrono_literals;

namespace velmora {

QCoro::Task<PingReading> measureWith(int attempts, bool tcp, ProbeOnce probeOnce)
{
    QList<int> samples;
    int implausible = 0;
    for (int i = 0; i < attempts; ++i) {
        const std::optional<int> answer = co_await probeOnce();
        // An attempt with no answer becomes neither a sample nor implausible, so
        // PingReading::lost() counts it.
        if (!answer)
            continue;
        if (tcp && *answer <= PingProbe::kImplausibleTcpMs)
            ++implausible;
        else
            samples.append(*answer);
    }
    co_return PingReading(attempts, samples, implausible);
}

QCoro::Task<PingReading> measure(CommandRunner runner, PingProbe probe)
{
    // The probe is captured by value, so every attempt reuses the same host, source, port and
    // limit. The port matters only on the TCP branch and the source only on ICMP.
    ProbeOnce once;
    if (probe.icmp) {
        once = [runner, probe]() { return pingOnceIcmp(runner, probe.host, probe.sourceAddress, probe.timeLimit); };
    } else {
        once = [probe]() { return tcpConnectTime(probe.host, probe.port, probe.timeLimit); };
    }
    co_return co_await measureWith(probe.attempts, !probe.icmp, std::move(once));
}

QCoro::Task<std::optional<int>> pingHost(CommandRunner runner, QString host, std::optional<QString> source, int attempts)
{
    PingProbe probe;
    probe.host = host;
    probe.sourceAddress = source;
    probe.attempts = attempts;
    probe.timeLimit = 2s;
    const PingReading reading = co_await measure(std::move(runner), probe);
    // When every attempt is lost, or every TCP answer is implausible, the median is none.
    co_return median(reading);
}

QCoro::Task<std::optional<int>> pingGatewayOnce(CommandRunner runner, QString host)
{
    co_return co_await pingOnceIcmp(std::move(runner), std::move(host), std::nullopt, 1s);
}

// Three TCP connects to port 53 with 2 s each. Answers of 2 ms or less are set aside as
// implausible before internetBaseline takes the median.
PingProbe internetBaselineProbe()
{
    PingProbe probe;
    probe.host = QStringLiteral("8.8.8.8");
    probe.port = 53;
    probe.icmp = false;
    probe.attempts = 3;
    probe.timeLimit = 2s;
    return probe;
}

QCoro::Task<std::optional<int>> internetBaseline(CommandRunner runner)
{
    const PingReading reading = co_await measure(std::move(runner), internetBaselineProbe());
    co_return median(reading);
}

}
