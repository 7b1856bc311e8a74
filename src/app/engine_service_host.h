#pragma once

namespace velmora {

// The executable started as "<exe> --velmora-engine-service <configuration> <tunnel name>"
// is the engine's service host: it loads the engine library beside it and hands the
// configuration to the library's service entry, which runs until the service is stopped.
bool isEngineServiceHostCall(int argc, char* argv[]);
int runEngineServiceHost(int argc, char* argv[]);

}
