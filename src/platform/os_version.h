#pragma once
#include <QString>

namespace velmora::platform {

// The operating system's own version text, as the device registration reads it:
// Windows: "<product name>" <major.minor> (Build <n>); Linux: "<PRETTY_NAME>" <kernel major.minor>.
QString osVersionText();

// The system's name as the about page labels its version row: "ویندوز" on Windows, "لینوکس" on Linux.
QString osLabel();

}
