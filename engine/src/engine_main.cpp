// The engine as a program of its own: a server node for the development backend, or a
// client tunnel without the client (tests).
#include "engine_log.h"
#include "tunnel_host.h"

#include <csignal>
#include <cstring>
#include <sys/prctl.h>

int main(int argc, char* argv[])
{
    // A node belongs to the backend that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (argc == 3 && std::strcmp(argv[1], "--node") == 0)
        return velmora::engine::runNodeService(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--tunnel") == 0)
        return velmora::engine::runTunnelService(argv[2]);
    velmora::engine::engineLog("usage: velmora-engine --node <file> | --tunnel <file>");
    return 2;
}
