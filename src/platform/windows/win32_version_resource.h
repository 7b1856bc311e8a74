#pragma once
#include <optional>
#include <string>

namespace velmora::platform::win32 {

// The fixed file version of a module's version resource.
struct FileVersion
{
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    unsigned build = 0;
};

// The full path of the running executable; empty when it cannot be read.
std::wstring executablePath();

// None when the file has no readable version resource.
std::optional<FileVersion> readFileVersion(const std::wstring& path);

}
