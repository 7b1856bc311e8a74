#pragma once
#include <string>

namespace velmora::platform::win32 {

// "<product name>" <major.minor> (Build <n>) from the registry's CurrentVersion key, in
// UTF-8; empty when the key cannot be opened.
std::string windowsVersionText();

}
