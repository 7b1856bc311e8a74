#pragma once

namespace velmora::platform::win32 {

// Whether a display adapter only stands in for a graphics processor: DXGI flags it as
// software, or it is the Basic Render Driver (WARP) that Windows lists when no GPU driver
// is installed or in a remote session.
bool isSoftwareAdapter(unsigned flags, unsigned vendorId, unsigned deviceId);

// Whether DXGI lists an adapter that is not a software one; true when DXGI cannot be asked.
bool hardwareAdapterPresent();

}
