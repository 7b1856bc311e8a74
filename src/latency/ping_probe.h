#pragma once
#include "latency/ping_reading.h"
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

// One probe, for the repeated forms below: milliseconds or none.
using ProbeOnce = std::function<QCoro::Task<std::optional<int>>()>;

// A probe repeated a number of times: ICMP echoes through `ping` or TCP connects.
struct PingProbe
{
    QString host;
    quint16 port = 0;                    // 0 for ICMP
    bool icmp = true;                    // false: TCP connect
    std::optional<QString> sourceAddress; // ICMP only
    int attempts = 1;
    std::chrono::milliseconds timeLimit{2000};

    // TCP connects this fast or faster are a local filter answering, not the target.
    static constexpr int kImplausibleTcpMs = 2;
};

// Runs the attempts one after another without pause. TCP answers of 2 ms or less count as
// implausible instead of as samples.
QCoro::Task<PingReading> measure(CommandRunner runner, PingProbe probe);
// The same over any probe function; `tcp` applies the implausible rule.
QCoro::Task<PingReading> measureWith(int attempts, bool tcp, ProbeOnce probeOnce);

// ICMP from the source address, 2 s per attempt; the median of the answers.
QCoro::Task<std::optional<int>> pingHost(CommandRunner runner, QString host, std::optional<QString> source,
                                         int attempts = 3);
// One ICMP echo with a 1 s limit.
QCoro::Task<std::optional<int>> pingGatewayOnce(CommandRunner runner, QString host);
// The latency to the internet without the tunnel: TCP connects to 8.8.8.8 port 53.
PingProbe internetBaselineProbe();
QCoro::Task<std::optional<int>> internetBaseline(CommandRunner runner);

}
