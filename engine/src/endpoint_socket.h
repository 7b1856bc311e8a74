#pragma once
#include <string>

namespace velmora::engine {

// A UDP socket connected to the peer's endpoint (an IPv4 address or a name resolved to
// one), so that only the endpoint's datagrams reach it. Non-blocking; −1 on failure.
int openEndpointSocket(const std::string& host, unsigned port, std::string& error);

}
