/*
 * Writes two 20000-name query files and builds the list of targets. dnsmasq comes first when its
 * port is nonzero, then our relay twice: once with other names and once with game names. Each
 * target gets a 1 s warm-up, then the given number of turns is run in rotation, and each run is
 * summed into its Totals. The function prints averages per target, ratios against dnsmasq and a
 * count of queries that were neither completed nor lost. Any failed run ends it with exit code 1.
 */
#include "dnsperf_mode.h"

#include "dnsperf_load.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

int environmentNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    // atoi gives 0 for text that is not a number. That, a negative value or an unset variable all
    // fall back to the default.
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

// dnsperf loops over the file: enough distinct names that nothing on the way can serve a
// repeat from memory.
std::string writeNames(const std::string& folder, const char* domain)
{
    const std::string path = folder + "/" + domain + ".names";
    std::ofstream file(path);
    for (int n = 0; n < 20000; ++n)
        file << 'q' << n << '.' << domain << " A\n";
    return path;
}

struct Totals
{
    const char* label;
    std::uint16_t port;
    std::string names;
    double queriesPerSecond = 0;
    long sent = 0, completed = 0, lost = 0;
    // This keeps the overall average weighted by completed queries. For example, 100 completed at
    // 200 us and 300 completed at 100 us give 50000 / 400 = 125 us.
    double latencySum = 0; // latency times completed queries, for the average
    int turns = 0;
    double loadSum = 0;

    void add(const DnsperfFigures& run, double load)
    {
        queriesPerSecond += run.queriesPerSecond;
        sent += run.sent;
        completed += run.completed;
        lost += run.lost;
        latencySum += run.averageLatencyMicros * double(run.completed);
        loadSum += load;
        ++turns;
    }
    // The rate is the plain mean of each run's rate, not weighted by run length.
    double rate() const { return turns ? queriesPerSecond / turns : 0; }
    double latency() const { return completed ? latencySum / double(completed) : 0; }
};

void line(const std::string& name, double value, const char* unit)
{
    std::printf("%s: %.1f %s\n", name.c_str(), value, unit);
}

}

int runDnsperfMode(const DnsperfTargets& targets)
{
    if (!haveDnsperf()) {
        std::fprintf(stderr, "dns_relay: dnsperf not found; run bench/dns_relay/run.sh to install it\n");
        return 1;
    }
    DnsperfLoad load;
    load.clients = environmentNumber("DNS_RELAY_CLIENTS", 32);
    // The outstanding limit is per client times the number of clients: 32 × 64 = 2048 by default.
    load.outstanding = load.clients * environmentNumber("DNS_RELAY_OUTSTANDING", 64);
    load.seconds = environmentNumber("DNS_RELAY_SECONDS", 5);
    const int turns = environmentNumber("DNS_RELAY_TURNS", 3);

    const std::string other = writeNames(targets.folder, "other.test");
    const std::string game = writeNames(targets.folder, "game.test");
    std::vector<Totals> relays;
    if (targets.dnsmasq)
        relays.push_back({"dnsmasq", targets.dnsmasq, other});
    relays.push_back({"other_names", targets.ours, other});
    relays.push_back({"game_names", targets.ours, game});

    // A short run each first: sockets, caches and the CPU's clock settle.
    DnsperfLoad warmUp = load;
    warmUp.seconds = 1;
    for (const Totals& relay : relays)
        runDnsperf(relay.port, relay.names, warmUp);

    // Short turns in rotation, so a change in the machine's load hits every relay alike.
    for (int turn = 0; turn < turns; ++turn) {
        for (Totals& relay : relays) {
            // The load is read just before each run and is stored with that run.
            const double before = machineLoad();
            const DnsperfFigures run = runDnsperf(relay.port, relay.names, load);
            if (!run.ran) {
                std::fprintf(stderr, "dns_relay: dnsperf against %s: %s\n", relay.label, run.problem.c_str());
                return 1;
            }
            relay.add(run, before);
            std::fprintf(stderr, "dns_relay: turn %d %s: %.0f queries/s, %ld lost, %.0f us average, load %.2f\n",
                         turn + 1, relay.label, run.queriesPerSecond, run.lost, run.averageLatencyMicros, before);
        }
    }

    // dnsmasq is at the front because it was pushed first.
    const Totals* dnsmasq = targets.dnsmasq ? &relays.front() : nullptr;
    long unaccounted = 0;
    for (const Totals& relay : relays) {
        const std::string prefix = std::string("dns_relay.dnsperf.") + relay.label;
        line(prefix + ".qps", relay.rate(), "queries/s");
        line(prefix + ".lost", double(relay.lost), "queries");
        line(prefix + ".avg_latency", relay.latency(), "us");
        // turns is at least 1, since environmentNumber only returns positive values.
        line(prefix + ".load", relay.loadSum / relay.turns, "load");
        if (dnsmasq && &relay != dnsmasq) {
            // Percentages of dnsmasq. For example, 45000 against 50000 queries/s prints 90.
            line(prefix + ".vs_dnsmasq", 100.0 * relay.rate() / dnsmasq->rate(), "%");
            line(prefix + ".latency_vs_dnsmasq", 100.0 * relay.latency() / dnsmasq->latency(), "%");
        }
        // This sums over all targets, dnsmasq included.
        unaccounted += relay.sent - relay.completed - relay.lost;
    }
    // Every query sent is either answered or counted as lost.
    line("dns_relay.dnsperf.unaccounted", double(unaccounted), "queries");
    return 0;
}
