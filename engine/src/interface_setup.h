#pragma once
#include "ipv4.h"

#include <string>

namespace velmora::engine {

// Gives the existing interface its MTU, brings it up and then sets its address with the
// prefix length, in that order: the address showing tells the client the tunnel is up.
bool setUpInterface(const std::string& name, const Ipv4Prefix& address, int mtu, std::string& error);

}
