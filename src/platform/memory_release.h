#pragma once

namespace velmora::platform {

// Hands memory the program has freed back to the system, so the resident size falls after a
// large part of the interface is gone (the shell after logout). Best effort; never fails.
void releaseFreedMemory();

}
