#pragma once
#include "sharing/sharing_inputs.h"

#include <QCoroTask>
#include <chrono>
#include <memory>

namespace velmora {

class ConsoleNameServer;
class DirectSharing;
struct DirectServices;

// Moves running direct sharing onto a new connection: the console's address is registered
// again for the new lease (asking for the same one), the adapter set up again when its
// address went away, and the name-server listener put back. The session is replaced with
// the new allocation, or marked `attach` when the backend gave none and `dns` when the
// listener failed. A stop while it runs wins. Never raises.
// Its lines go to the connection log of `services`.
QCoro::Task<> reattachDirect(std::shared_ptr<DirectSharing> direct, DirectServices services,
                             SharingInputs::AllocationRequest request,
                             std::shared_ptr<ConsoleNameServer> server,
                             std::chrono::milliseconds retryWait = std::chrono::seconds(2));

}
