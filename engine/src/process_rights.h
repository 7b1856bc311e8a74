#pragma once
#include <string>

namespace velmora::engine {

// Gives up every capability of the calling thread for good (and the right to gain new ones
// through exec), once the interface and every socket exist. False with the reason in `error`.
bool dropRights(std::string& error);

}
