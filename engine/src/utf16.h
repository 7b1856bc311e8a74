#pragma once
#include <string>

namespace velmora::engine {

// A NUL-terminated UTF-16 text as UTF-8; unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(const char16_t* text);

}
