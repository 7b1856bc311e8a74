#pragma once
#include "api/records/console_allocation.h"

namespace velmora {

// Whether a console address from the backend may be put on the system: a dotted IPv4
// address inside 10.66.0.0/16 with prefix 16 to 24, gateway and DNS 10.66.0.1, on the
// gateway's network and neither its network nor its broadcast address.
bool isAcceptableAllocation(const ConsoleAllocation& allocation);

}
