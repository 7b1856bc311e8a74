#pragma once
#include <string>
#include <string_view>

namespace velmora::platform::win32 {

// The code page console programs write in: the console's output code page, or the OEM
// code page for a process without a console (the client is a window program).
unsigned consoleCodePage();

// Output of a console program in that code page, as UTF-8.
std::string consoleOutputToUtf8(std::string_view bytes);

// Bytes in the given code page as UTF-8; the bytes as they are when the system lacks the
// code page.
std::string codePageToUtf8(std::string_view bytes, unsigned codePage);

}
