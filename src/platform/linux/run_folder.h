#pragma once
#include <QString>

namespace velmora::platform {

// The folder for run-time files of system services (the engine's pid file and
// control socket): /var/run, or VELMORA_RUN_DIR so tests and parallel runs never share.
QString runFolder();

}
