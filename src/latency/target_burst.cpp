/*
 * Measures a game target before connecting, using bursts of probes run as parallel streams. Each
 * ICMP stream sends one four-echo series and each TCP stream paces two connects. UDP first checks
 * whether the target answers at all, then picks one slow stream or several fast ones. Each stream
 * writes to its own slot of a shared vector, and joined() concatenates the slots in stream order,
 * so finish order does not matter. measureBeforeConnect tries up to two targets and gives up once
 * a connection is active.
 */
#include "latency/target_burst.h"

#include "app/task_group.h"
#include "latency/icmp_ping.h"
#include "latency/paced_series.h"
#include "latency/precise_sleep.h"
#include "latency/tcp_connect_time.h"
#include "latency/udp_pinger.h"

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace velmora {

namespace {

// Every probe has its own limit, so a burst always ends well within this.
constexpr std::chrono::milliseconds kBurstLimit = 60s;

using Readings = QList<PingReading>;
using Slots = std::shared_ptr<std::vector<Readings>>; // one list per stream, joined in stream order

QList<PingReading> joined(const std::vector<Readings>& streams)
{
    QList<PingReading> all;
    for (const Readings& stream : streams)
        all.append(stream);
    return all;
}

QCoro::Task<QList<PingReading>> icmpBurst(CommandRunner runner, PingTarget target, BurstTiming timing)
{
    // One slot per stream, shared by pointer with the stream lambdas so that each appends to its
    // own index while they run together.
    auto results = std::make_shared<std::vector<Readings>>(timing.streams);
    std::vector<AsyncStep> streams;
    for (int k = 0; k < timing.streams; ++k) {
        streams.push_back([=]() -> QCoro::Task<> {
            co_await sleepPrecisely(timing.stagger(k));
            const QList<std::optional<int>> replies = co_await pingSeriesIcmp(runner, target.address, 4);
            QList<int> samples;
            for (const auto& reply : replies) {
                if (reply)
                    samples.append(*reply);
            }
            (*results)[k].append(PingReading(4, samples));
        });
    }
    // ICMP streams take no cancel test; only the burst limit bounds them.
    co_await runTogether(std::move(streams), kBurstLimit);
    co_return joined(*results);
}

QCoro::Task<QList<PingReading>> tcpBurst(PingTarget target, std::function<bool()> cancelled, BurstTiming timing)
{
    auto results = std::make_shared<std::vector<Readings>>(timing.streams);
    std::vector<AsyncStep> streams;
    for (int k = 0; k < timing.streams; ++k) {
        streams.push_back([=]() -> QCoro::Task<> {
            // Each connect is a reading of its own.
            ProbeOnce step = [=]() -> QCoro::Task<std::optional<int>> {
                // Each connect is recorded as soon as it returns. A failed connect becomes a
                // reading with one attempt and no sample, and a step that a cancel stops leaves no
                // reading.
                const std::optional<int> sample = co_await tcpConnectSample(target.address, quint16(target.port), timing.tcpLimit);
                QList<int> samples;
                if (sample)
                    samples.append(*sample);
                (*results)[k].append(PingReading(1, samples));
                co_return sample;
            };
            // Two connects per stream, spaced by the interval and delayed by the stream's stagger.
            co_await pacedSeries(step, 2, cancelled, timing.interval, timing.stagger(k));
        });
    }
    co_await runTogether(std::move(streams), kBurstLimit);
    co_return joined(*results);
}

ProbeOnce probeOn(std::shared_ptr<UdpPinger> pinger, std::chrono::milliseconds limit)
{
    return [pinger, limit]() { return pinger->probe(limit); };
}

PingReading prepended(int attempts, const QList<int>& samples, const PingReading& rest)
{
    // The phase-one answers come first, so arrival order is kept across both parts.
    return PingReading(attempts + rest.attempts(), samples + rest.samples());
}

QCoro::Task<QList<PingReading>> udpBurstOn(std::shared_ptr<UdpPinger> first,
                                           std::shared_ptr<std::vector<std::shared_ptr<UdpPinger>>> probers,
                                           PingTarget target, std::function<bool()> cancelled, BurstTiming timing)
{
    const auto isCancelled = [&cancelled] { return cancelled && cancelled(); };

    // Phase 1: find out whether the target answers at all, and how.
    int attempts = 0;
    QList<int> samples;
    // Up to three tries, stopping at the first answer. For example, an answer on the second try
    // leaves attempts at 2 with one sample.
    for (int i = 0; i < 3 && samples.isEmpty(); ++i) {
        if (isCancelled())
            break;
        if (i > 0) {
            co_await sleepPrecisely(timing.interval);
            if (isCancelled())
                break;
        }
        ++attempts;
        if (const std::optional<int> sample = co_await first->probe(timing.udpLimit))
            samples.append(*sample);
    }
    QList<PingReading> result;
    // A target silent through phase one yields one reading holding the attempts made and no
    // samples.
    if (samples.isEmpty()) {
        result.append(PingReading(attempts, samples));
        co_return result;
    }

    // An unknown echo state counts as not echoing.
    if (!first->lastReplyEchoed().value_or(false)) {
        // A target that does not echo may answer slowly or rate-limit: one slow stream.
        const PingReading rest = co_await pacedSeries(probeOn(first, timing.udpLimit), 7 - attempts, cancelled,
                                                      timing.slowInterval, timing.slowInterval);
        // Phase one and the slow series add up to 7 attempts; after an answer on try 1, six more
        // probes follow.
        result.append(prepended(attempts, samples, rest));
        co_return result;
    }

    // Stream 0 continues on the first pinger and is topped up to 5 attempts. Each further stream
    // gets a fresh pinger and 5 probes of its own.
    auto results = std::make_shared<std::vector<PingReading>>(timing.streams);
    std::vector<AsyncStep> streams;
    streams.push_back([=]() -> QCoro::Task<> {
        (*results)[0] = co_await pacedSeries(probeOn(first, timing.udpLimit), 5 - attempts, cancelled,
                                             timing.interval, timing.interval);
    });
    for (int k = 1; k < timing.streams; ++k) {
        auto pinger = std::make_shared<UdpPinger>(target.address, quint16(target.port), target.payload);
        // Registered so that udpBurst closes it even if the burst throws.
        probers->push_back(pinger);
        streams.push_back([=]() -> QCoro::Task<> {
            (*results)[k] = co_await pacedSeries(probeOn(pinger, timing.udpLimit), 5, cancelled, timing.interval,
                                                 timing.stagger(k));
        });
    }
    co_await runTogether(std::move(streams), kBurstLimit);
    // Phase-one answers join stream 0's reading, so all of the first pinger's probes form one
    // reading.
    result.append(prepended(attempts, samples, (*results)[0]));
    for (int k = 1; k < timing.streams; ++k)
        result.append((*results)[k]);
    co_return result;
}

QCoro::Task<QList<PingReading>> udpBurst(PingTarget target, std::function<bool()> cancelled, BurstTiming timing)
{
    // first is listed in probers, so the closing loop covers it along with every pinger made
    // later, after success and failure alike.
    auto first = std::make_shared<UdpPinger>(target.address, quint16(target.port), target.payload);
    auto probers = std::make_shared<std::vector<std::shared_ptr<UdpPinger>>>();
    probers->push_back(first);
    QList<PingReading> result;
    try {
        result = co_await udpBurstOn(first, probers, target, cancelled, timing);
    } catch (...) {
        // Any throw yields an empty list rather than partial readings.
        result.clear();
    }
    for (const auto& pinger : *probers)
        pinger->close();
    co_return result;
}

}

QCoro::Task<QList<PingReading>> measureTarget(CommandRunner runner, PingTarget target, std::function<bool()> cancelled,
                                              BurstTiming timing)
{
    switch (target.method) {
    case PingMethod::icmp:
        co_return co_await icmpBurst(std::move(runner), std::move(target), timing);
    case PingMethod::tcp:
        co_return co_await tcpBurst(std::move(target), std::move(cancelled), timing);
    case PingMethod::udp:
        co_return co_await udpBurst(std::move(target), std::move(cancelled), timing);
    }
    co_return QList<PingReading>{};
}

QCoro::Task<std::optional<TargetMeasurement>> measureBeforeConnect(CommandRunner runner, TargetSource targets,
                                                                   std::function<bool()> connectionActive,
                                                                   BurstTiming timing)
{
    const auto active = [&connectionActive] { return connectionActive && connectionActive(); };
    // The connection test runs before the targets are fetched and before and after each
    // measurement. It is also the bursts' cancel test, so a connection coming up discards any
    // result.
    if (active())
        co_return std::nullopt;
    const QList<PingTarget> all = co_await targets();
    std::optional<TargetMeasurement> first;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, all.size()); ++i) {
        if (active())
            co_return std::nullopt;
        TargetMeasurement measurement;
        measurement.target = all.at(i);
        measurement.readings = co_await measureTarget(runner, all.at(i), connectionActive, timing);
        if (active())
            co_return std::nullopt;
        // The first measurement with samples wins; otherwise the first one measured is returned.
        // An empty target list returns none.
        if (measurement.hasSamples())
            co_return measurement;
        if (!first)
            first = measurement;
    }
    co_return first;
}

}
