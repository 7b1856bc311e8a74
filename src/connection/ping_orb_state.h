#pragma once

namespace velmora {

// What the connect orb shows. QML sees it as an int in this order.
enum class PingOrbState { off = 0, connecting = 1, on = 2, disconnecting = 3 };

}
