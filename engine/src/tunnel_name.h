#pragma once
#include <string>

namespace velmora::engine {

// The tunnel name is the file's name without ".conf".
std::string tunnelNameFromPath(const std::string& configPath);

// A name that fits an interface: 1 to 15 letters, digits, '_', '-' or '.'.
bool validTunnelName(const std::string& name);

}
