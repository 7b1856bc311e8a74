#pragma once
#include <string>

namespace velmora::engine {

// Gives up every capability for good, and the right to gain new ones through exec, on every
// thread of the process: the kernel keeps these per thread, and a library or toolkit thread
// started before the interface existed would otherwise keep root's rights. Called once the
// interface and every socket exist. False with the reason in `error`.
bool dropRights(std::string& error);

}
