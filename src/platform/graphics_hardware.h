#pragma once

namespace velmora::platform {

// Whether a graphics processor draws for this session. False when the only drivers are
// software stand-ins for one (Windows' Basic Render Driver, Mesa with no GPU device), as on
// a virtual machine, a remote session or a headless display. True when it cannot tell.
bool hasGraphicsHardware();

}
