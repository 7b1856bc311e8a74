#pragma once
#include <string>

namespace velmora::engine {

// Runs the tunnel of one configuration file until SIGTERM (or SIGINT, SIGHUP): the
// interface named after the file, the control socket, the echo relay. Answers 0 after a
// clean stop; a refused file or a failed start answers non-zero and leaves nothing behind.
int runEngineService(const std::string& configPath);

}
