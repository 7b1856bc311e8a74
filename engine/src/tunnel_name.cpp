/*
 * Derives a tunnel name from a configuration path and checks that it fits an interface name.
 */
#include "tunnel_name.h"

#include <algorithm>

namespace velmora::engine {

std::string tunnelNameFromPath(const std::string& configPath)
{
    // Everything after the last '/' or '\\': "conf/wg0.conf" gives "wg0"; a bare ".conf" keeps its
    // extension, as the name must be longer than it.
    std::string name = configPath.substr(configPath.find_last_of("/\\") + 1);
    const std::string extension = ".conf";
    if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        name.resize(name.size() - extension.size());
    return name;
}

bool validTunnelName(const std::string& name)
{
    return !name.empty() && name.size() <= 15 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

}
