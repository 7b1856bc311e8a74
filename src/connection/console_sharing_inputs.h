#pragma once
#include "sharing/sharing_inputs.h"

namespace velmora {

class ConnectionController;

// What the console sharing gets from the connection of the login (none before sign-in):
// whether it is on, the lease's DNS server, its name server and the console address calls.
SharingInputs consoleSharingInputs(ConnectionController* controller);

}
