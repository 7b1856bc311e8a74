#pragma once
#include "sharing/winnat_check.h"
#include "tunnel/command_result.h"

namespace velmora::winNatReaders {

// The health script's output, in this order: ends with "needs-enable", "tunnel-down",
// "down"; a last JSON line whose "Ok" is true gives the session counts; anything else is a
// failure with the short error text. (Set-up, teardown and the short error text read as
// for direct sharing.)
WinNatCheck check(const CommandResult& result);

}
