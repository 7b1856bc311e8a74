#pragma once
// The relay benchmark under dnsperf: our name server and dnsmasq, both relaying without a
// cache to the same upstream, loaded in turns taken in rotation.
#include <cstdint>
#include <string>

struct DnsperfTargets
{
    std::uint16_t ours = 0;
    std::uint16_t dnsmasq = 0; // 0: no dnsmasq
    std::string folder;        // where the query files go
};

// Runs on its own thread (the relay keeps the event loop); prints "name: value unit" lines
// and returns the process exit code.
int runDnsperfMode(const DnsperfTargets& targets);
