// The engine as a program of its own: a server node for the development backend, the
// probe's private tunnel, or a client tunnel without the client.
#include "engine_log.h"
#include "probe_tunnel.h"
#include "tunnel_host.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/prctl.h>

int main(int argc, char* argv[])
{
    // A node belongs to the backend that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (argc == 3 && std::strcmp(argv[1], "--node") == 0)
        return velmora::engine::runNodeService(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--tunnel") == 0)
        return velmora::engine::runTunnelService(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "--probe") == 0) {
        // The configuration comes on standard input: it holds the private key.
        const std::string config{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        uint32_t limit = 0, attempts = 0;
        std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), limit);
        std::from_chars(argv[3], argv[3] + std::strlen(argv[3]), attempts);
        std::printf("%d\n", velmora::engine::probeThroughPrivateTunnel(config, argv[4], limit, attempts));
        return 0;
    }
    velmora::engine::engineLog("usage: velmora-engine --node <file> | --tunnel <file> | --probe <ms> <attempts> <target>");
    return 2;
}
