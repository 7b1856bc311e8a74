#pragma once
#include <QString>

namespace velmora::platform {

// The operating system's own version text, as the device registration reads it:
// Windows: "<product name>" <major.minor> (Build <n>); Linux: "<PRETTY_NAME>" <kernel major.minor>.
QString osVersionText();

}
