#pragma once
// Runs the dnsperf load tool (Debian package dnsperf) against a relay on 127.0.0.1 and
// reads its summary. Plain POSIX on the benchmark's own thread.
#include <cstdint>
#include <string>

struct DnsperfFigures
{
    bool ran = false;
    long sent = 0;
    long completed = 0;
    long lost = 0;
    double queriesPerSecond = 0;
    double averageLatencyMicros = 0;
    std::string problem; // why the run gave no figures
};

struct DnsperfLoad
{
    int clients = 32;
    int outstanding = 2048; // across all clients
    int seconds = 5;
    int timeoutSeconds = 2; // a query unanswered this long counts as lost
};

bool haveDnsperf();
DnsperfFigures runDnsperf(std::uint16_t port, const std::string& dataFile, const DnsperfLoad& load);

// The 1-minute load average of the machine, from /proc/loadavg.
double machineLoad();
