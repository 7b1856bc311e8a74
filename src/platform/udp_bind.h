#pragma once
// Binding a UDP socket natively, so that a failure carries the operating system's own
// error code (Qt's socket errors drop it). Plain C++ on purpose: the Windows side builds
// without Qt.
#include <cstdint>
#include <string>

namespace velmora::platform {

struct UdpBindOutcome
{
    std::intptr_t descriptor = -1; // a bound, non-blocking socket; -1 on failure
    int errorCode = 0;             // the system's error code on failure (errno or WSA code)
    std::string errorText;         // the system's description of the failure
};

// Binds an IPv4 UDP socket (address in host byte order) with address reuse on and port
// reuse off.
UdpBindOutcome bindUdpIPv4(std::uint32_t address, std::uint16_t port);

// Closes a descriptor that bindUdpIPv4 returned and nobody adopted.
void closeUdpSocket(std::intptr_t descriptor);

// The address is not configured on any interface (WSAEADDRNOTAVAIL / EADDRNOTAVAIL).
bool isAddressNotAvailable(int errorCode);

// Another socket holds the address and port (WSAEADDRINUSE / EADDRINUSE).
bool isAddressInUse(int errorCode);

}
