/*
 * Tells whether DXGI lists any real graphics adapter, walking the adapters in order and ruling out
 * those flagged as software and the Basic Render Driver.
 */
#include "platform/windows/win32_graphics_adapters.h"

#include <windows.h>

#include <dxgi.h>

namespace velmora::platform::win32 {

namespace {
constexpr unsigned kMicrosoftVendor = 0x1414;
constexpr unsigned kBasicRenderDriver = 0x8c;
constexpr unsigned kSoftwareFlag = 0x2; // DXGI_ADAPTER_FLAG_SOFTWARE
}

bool isSoftwareAdapter(unsigned flags, unsigned vendorId, unsigned deviceId)
{
    return (flags & kSoftwareFlag) != 0 || (vendorId == kMicrosoftVendor && deviceId == kBasicRenderDriver);
}

bool hardwareAdapterPresent()
{
    IDXGIFactory1* factory = nullptr;
    // When no DXGI factory can be made, the answer is true, leaning towards a hardware adapter
    // being there.
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory))) || !factory)
        return true;
    bool found = false;
    IDXGIAdapter1* adapter = nullptr;
    // Ends at DXGI_ERROR_NOT_FOUND after the last adapter, or at any other failure.
    for (UINT i = 0; !found && SUCCEEDED(factory->EnumAdapters1(i, &adapter)); ++i) {
        // The first hardware adapter ends the loop; each adapter is released whether or not its
        // description could be read.
        DXGI_ADAPTER_DESC1 desc{};
        if (SUCCEEDED(adapter->GetDesc1(&desc)))
            found = !isSoftwareAdapter(desc.Flags, desc.VendorId, desc.DeviceId);
        adapter->Release();
    }
    factory->Release();
    return found;
}

}
