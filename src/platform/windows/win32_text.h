#pragma once
// Text at the Win32 boundary: the API speaks UTF-16, the rest of the layer UTF-8.
#include <string>
#include <string_view>

namespace velmora::platform::win32 {

std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);

// The system's description of an error code, without its line end; "error <code>" when
// the system has none.
std::string systemErrorText(unsigned long code);

}
