#include "platform/reduced_motion.h"

namespace velmora::platform {

// Linux desktops keep this in their own settings stores (GNOME's enable-animations, KDE's
// animation speed); the development platform does not read them and animates.
bool prefersReducedMotion()
{
    return false;
}

}
