#pragma once
#include <string>

namespace velmora::engine {

// The client's tunnel: reads and checks the whole file, runs wireguard-go for the interface
// named after it (address and MTU from the file, up), with the file's peer reached through
// the obfuscating relay on loopback, and serves the control socket until SIGTERM (or SIGINT,
// SIGHUP). Answers 0 after a clean stop; a refused file, a failed start or wireguard-go
// ending on its own answers non-zero, and nothing is left behind.
int runTunnelService(const std::string& configPath);

// A server node of the same engine: the file has [Interface] only, with ListenPort, the
// port clients reach through the obfuscation. Peers are added over the control socket, which
// speaks wireguard-go's whole control protocol (the development backend is its only user).
int runNodeService(const std::string& configPath);

}
