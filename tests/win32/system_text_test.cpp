// What the Win32 layer reads from the system: the OS version, console output in the
// console's code page, the version resource of the running executable (this program is
// linked with the client's own version resource and manifest), and the display adapters.
#include "platform/windows/win32_console_text.h"
#include "platform/windows/win32_graphics_adapters.h"
#include "platform/windows/win32_os_version.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/win32_version_resource.h"
#include "win32_check.h"

#include <windows.h>

#include <regex>

using namespace velmora::platform;

namespace {

void osVersionText()
{
    const std::string text = win32::windowsVersionText();
    std::printf("  os version: %s\n", text.c_str());
    std::smatch parts;
    CHECK(std::regex_match(text, parts, std::regex("\"([^\"]+)\" ([0-9]+)\\.([0-9]+) \\(Build ([0-9]+)\\)")));
    // Windows 10 and 11 both give 10.0; their build numbers tell them apart.
    if (parts.size() == 5) {
        CHECK_EQ(parts[2].str(), std::string("10"));
        CHECK_EQ(parts[3].str(), std::string("0"));
        CHECK(std::stoul(parts[4].str()) >= 10240);
    }
}

void persianConsoleOutput()
{
    // "اتصال" in the Arabic OEM code page of Persian Windows, and "اتصال شبکه" in 1256.
    const std::string expectedShort = "\xd8\xa7\xd8\xaa\xd8\xb5\xd8\xa7\xd9\x84";
    if (IsValidCodePage(720))
        CHECK_EQ(win32::codePageToUtf8("\x9f\xa2\xad\x9f\xe9", 720), expectedShort);
    else
        win32check::lacks("code page 720");
    CHECK_EQ(win32::codePageToUtf8("\xc7\xca\xd5\xc7\xe1 \xd4\xc8\x98\xe5", 1256),
             expectedShort + " \xd8\xb4\xd8\xa8\xda\xa9\xd9\x87");
}

void consoleCodePageFallsBackToOem()
{
    // The client is a window program without a console: its children write in the OEM page.
    if (GetConsoleOutputCP() == 0) {
        CHECK_EQ(win32::consoleCodePage(), unsigned(GetOEMCP()));
    } else {
        CHECK_EQ(win32::consoleCodePage(), unsigned(GetConsoleOutputCP()));
    }
    const std::string oem = win32::consoleOutputToUtf8("adapter \x82");
    CHECK_EQ(oem, win32::codePageToUtf8("adapter \x82", win32::consoleCodePage()));
    CHECK_EQ(win32::consoleOutputToUtf8(""), std::string());
}

void utf16RoundTrip()
{
    const std::string text = "Velmora \xd8\xaa\xd9\x88\xd9\x86\xd9\x84";
    CHECK_EQ(win32::toUtf8(win32::fromUtf8(text)), text);
    CHECK_EQ(win32::fromUtf8(text).size(), std::size_t(12));
}

void versionResourceReadBack()
{
    const std::wstring path = win32::executablePath();
    CHECK(!path.empty());
    const auto version = win32::readFileVersion(path);
    CHECK(version.has_value());
    if (!version)
        return;
    CHECK_EQ(version->major, unsigned(VELMORA_TEST_VERSION_MAJOR));
    CHECK_EQ(version->minor, unsigned(VELMORA_TEST_VERSION_MINOR));
    CHECK_EQ(version->patch, unsigned(VELMORA_TEST_VERSION_PATCH));
    CHECK_EQ(version->build, unsigned(VELMORA_TEST_BUILD));
    CHECK(!win32::readFileVersion(path + L".missing").has_value());
}

void manifestAsksForAdministrator()
{
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    CHECK(found != nullptr);
    if (!found)
        return;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const char* text = static_cast<const char*>(LockResource(loaded));
    const std::string manifest(text, SizeofResource(nullptr, found));
    CHECK(manifest.find("level=\"requireAdministrator\"") != std::string::npos);
}

}

void softwareAdaptersTold()
{
    struct Row
    {
        unsigned flags, vendor, device;
        bool software;
    };
    const Row rows[] = {
        {0x0, 0x10de, 0x2684, false}, // a discrete GPU
        {0x0, 0x8086, 0x9a49, false}, // integrated graphics
        {0x0, 0x1414, 0x008c, true},  // the Basic Render Driver
        {0x2, 0x1414, 0x008c, true},
        {0x2, 0x10de, 0x2684, true},  // flagged software by DXGI
        {0x1, 0x10de, 0x2684, false}, // a remote adapter that is a real GPU
        {0x0, 0x1414, 0x02c1, false}, // another Microsoft device id is not the stand-in
    };
    for (const Row& row : rows)
        CHECK_EQ(win32::isSoftwareAdapter(row.flags, row.vendor, row.device), row.software);
    // Whatever the machine has, asking never fails.
    std::printf("  hardware adapter present: %s\n", win32::hardwareAdapterPresent() ? "yes" : "no");
}

int main()
{
    return win32check::runAll("system_text", {
        {"osVersionText", osVersionText},
        {"persianConsoleOutput", persianConsoleOutput},
        {"consoleCodePageFallsBackToOem", consoleCodePageFallsBackToOem},
        {"utf16RoundTrip", utf16RoundTrip},
        {"versionResourceReadBack", versionResourceReadBack},
        {"manifestAsksForAdministrator", manifestAsksForAdministrator},
        {"softwareAdaptersTold", softwareAdaptersTold},
    });
}
