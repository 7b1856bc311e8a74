#pragma once
// Plain IPv4 UDP sockets for the name server: binding that keeps the operating system's
// own error code (Qt's socket errors drop it), and sending and receiving without the
// set-up and per-datagram cost of a QUdpSocket, which matters when every relayed query
// opens a socket of its own. Plain C++ on purpose: the Windows side builds without Qt.
// Addresses are in host byte order.
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::platform {

struct UdpBindOutcome
{
    std::intptr_t descriptor = -1; // a bound, non-blocking socket; -1 on failure
    int errorCode = 0;             // the system's error code on failure (errno or WSA code)
    std::string errorText;         // the system's description of the failure
};

// Binds a UDP socket on the address (0: any) and port (0: an ephemeral one). A fixed port
// is bound with address reuse on and port reuse off. Any address with an ephemeral port
// may be bound only by the first send, where the system does so; such a socket is for
// sending first.
UdpBindOutcome bindUdpIPv4(std::uint32_t address, std::uint16_t port);

void closeUdpSocket(std::intptr_t descriptor);

// Ties the socket to one peer: from then on the system hands it only that peer's
// datagrams, and an unbound socket is bound (to a random port) now. False with the system's
// description.
bool connectUdpIPv4(std::intptr_t descriptor, std::uint32_t address, std::uint16_t port, std::string* errorText);

// Sends one datagram; on failure returns false and the system's description.
bool sendUdpIPv4(std::intptr_t descriptor, const char* data, std::size_t size, std::uint32_t address,
                 std::uint16_t port, std::string* errorText);

struct UdpOutgoing
{
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// Sends the datagrams in order, in as few system calls as the system allows. A datagram
// the system refuses is skipped, as a failed sendUdpIPv4 would be; returns how many went.
int sendUdpManyIPv4(std::intptr_t descriptor, const UdpOutgoing* datagrams, int count);

struct UdpReceipt
{
    std::ptrdiff_t size = -1;  // bytes read; -1 when nothing was read
    std::uint32_t address = 0; // the sender
    std::uint16_t port = 0;
    int errorCode = 0;         // 0 with size -1: nothing waits
};

// Reads one waiting datagram into the buffer (a longer one is cut to the buffer).
UdpReceipt receiveUdp(std::intptr_t descriptor, char* buffer, std::size_t capacity);

// Reads up to `count` waiting datagrams, the i-th into buffer + i * slice (each cut to the
// slice), in as few system calls as the system allows. Returns how many were read; when
// none, receipts[0] tells whether nothing waited or the read failed.
int receiveUdpMany(std::intptr_t descriptor, char* buffer, std::size_t slice, UdpReceipt* receipts, int count);

std::string socketErrorText(int errorCode);

// The address is not configured on any interface (WSAEADDRNOTAVAIL / EADDRNOTAVAIL).
bool isAddressNotAvailable(int errorCode);

// Another socket holds the address and port (WSAEADDRINUSE / EADDRINUSE).
bool isAddressInUse(int errorCode);

}
