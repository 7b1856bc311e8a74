#pragma once
// Client side of the relay benchmark: plain sockets on their own thread, so the relay under
// test has the event loop to itself.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Target
{
    std::string label;
    std::uint16_t port = 0; // on 127.0.0.1
};

// Round-trip times in microseconds; a lost query is not counted.
struct LatencySeries
{
    std::vector<double> micros;
    int lost = 0;
};

// Makes the query for the n-th request.
using QueryMaker = std::function<std::string(std::uint16_t id, int n)>;

// One query after another to every target in turn, `rounds` times.
std::vector<LatencySeries> measureLatency(const std::vector<Target>& targets, const std::vector<QueryMaker>& queries,
                                          int rounds);

struct Throughput
{
    double queriesPerSecond = 0;
    int lost = 0;
};

// `clients` sockets, each with one query outstanding at all times, for the duration.
Throughput measureThroughput(const Target& target, const QueryMaker& query, int clients,
                             std::chrono::milliseconds duration);

double percentile(std::vector<double> values, double fraction);
