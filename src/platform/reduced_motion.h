#pragma once

namespace velmora::platform {

// Whether the user asked the system for fewer animations (Windows: "Show animations in
// Windows" turned off). Read once at start; never raises.
bool prefersReducedMotion();

}
