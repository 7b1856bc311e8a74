/*
 * Wraps Winsock IPv4 UDP sockets behind the platform interface: bind with Winsock started once,
 * connect, single and batched send and receive, and error text. Descriptors are SOCKET values
 * carried as intptr_t. bindUdpIPv4 hands out non-blocking sockets with ICMP reset reporting turned
 * off, so receiveUdp returns at once when nothing is waiting instead of stalling. The batch calls
 * loop over the single ones.
 */
#include "platform/udp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <windows.h>

// Older SDK and MinGW headers lack it.
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace velmora::platform {

namespace {

UdpBindOutcome failure(int code)
{
    UdpBindOutcome outcome;
    outcome.errorCode = code;
    outcome.errorText = socketErrorText(code);
    return outcome;
}

// 0 once Winsock is up, else WSAStartup's own code (WSAGetLastError means nothing before it).
int startWinsock()
{
    // Runs once, on the first call; the result, 0 or WSAStartup's code, is kept for the process
    // and a failure is not retried.
    static const int code = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return code;
}

}

// System text for the code in UTF-8 without trailing line breaks or spaces, or "socket error
// <code>" when the system has none.
std::string socketErrorText(int errorCode)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(errorCode), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, int(length), nullptr, 0, nullptr, nullptr);
        text.resize(size_t(size));
        WideCharToMultiByte(CP_UTF8, 0, buffer, int(length), text.data(), size, nullptr, nullptr);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
    }
    if (buffer)
        LocalFree(buffer);
    if (text.empty())
        text = "socket error " + std::to_string(errorCode);
    return text;
}

UdpBindOutcome bindUdpIPv4(std::uint32_t address, std::uint16_t port)
{
    if (const int code = startWinsock(); code != 0)
        return failure(code);
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return failure(WSAGetLastError());
    BOOL on = TRUE;
    // Address reuse is asked for only with a fixed port; with port 0 the system picks a free port
    // and the option is skipped.
    if (port != 0 && ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
        const int code = WSAGetLastError();
        ::closesocket(s);
        return failure(code);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int code = WSAGetLastError();
        ::closesocket(s);
        return failure(code);
    }
    // A blocking socket would stall the event loop on its first receive.
    u_long nonBlocking = 1;
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        const int code = WSAGetLastError();
        ::closesocket(s);
        return failure(code);
    }
    // Without this, an ICMP "port unreachable" for an earlier answer makes the next
    // receive fail with WSAECONNRESET.
    BOOL reportReset = FALSE;
    // The option's result is not checked; the socket is handed out either way.
    DWORD returned = 0;
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0, &returned, nullptr, nullptr);
    UdpBindOutcome outcome;
    outcome.descriptor = std::intptr_t(s);
    return outcome;
}

void closeUdpSocket(std::intptr_t descriptor)
{
    if (descriptor >= 0)
        ::closesocket(SOCKET(descriptor));
}

bool connectUdpIPv4(std::intptr_t descriptor, std::uint32_t address, std::uint16_t port, std::string* errorText)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(address);
    // On a UDP socket connect sends nothing: it fixes the default peer and limits incoming
    // datagrams to that peer.
    if (::connect(SOCKET(descriptor), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return true;
    if (errorText)
        *errorText = socketErrorText(WSAGetLastError());
    return false;
}

bool sendUdpIPv4(std::intptr_t descriptor, const char* data, std::size_t size, std::uint32_t address,
                 std::uint16_t port, std::string* errorText)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    const int sent = ::sendto(SOCKET(descriptor), data, int(size), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // A send counts only when every byte went; a short positive count gets its own text, since
    // WSAGetLastError holds nothing for it.
    if (sent == int(size))
        return true;
    if (errorText)
        *errorText = sent == SOCKET_ERROR ? socketErrorText(WSAGetLastError()) : "datagram cut short";
    return false;
}

int sendUdpManyIPv4(std::intptr_t descriptor, const UdpOutgoing* datagrams, int count)
{
    // Winsock has no batch send for UDP outside registered I/O: one send each.
    int sent = 0;
    // A failed send is skipped, not stopped at, so the result counts datagrams sent; e.g. 5
    // datagrams with the second failing give 4.
    for (int i = 0; i < count; ++i) {
        if (sendUdpIPv4(descriptor, datagrams[i].data, datagrams[i].size, datagrams[i].address, datagrams[i].port,
                        nullptr))
            ++sent;
    }
    return sent;
}

UdpReceipt receiveUdp(std::intptr_t descriptor, char* buffer, std::size_t capacity)
{
    UdpReceipt receipt;
    sockaddr_in from{};
    int length = sizeof from;
    int size = ::recvfrom(SOCKET(descriptor), buffer, int(capacity), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (size == SOCKET_ERROR) {
        const int code = WSAGetLastError();
        // Nothing is waiting on the non-blocking socket: the receipt is returned as constructed,
        // with no error code set, so callers can tell this from a failure.
        if (code == WSAEWOULDBLOCK)
            return receipt;
        if (code != WSAEMSGSIZE) { // a longer datagram arrives cut, with this code
            receipt.errorCode = code;
            return receipt;
        }
        // The datagram filled the buffer and its rest is dropped, so the size reported is the
        // capacity.
        size = int(capacity);
    }
    receipt.size = size;
    receipt.address = ntohl(from.sin_addr.s_addr);
    receipt.port = ntohs(from.sin_port);
    return receipt;
}

// Datagram i lands in its own slice at offset i × slice, e.g. with slice 1500 the third starts at
// byte 3000. The first read that yields no datagram ends the loop with the count taken so far;
// only when that is the very first read is its receipt copied to receipts[0], so a caller getting
// 0 finds the reason there.
int receiveUdpMany(std::intptr_t descriptor, char* buffer, std::size_t slice, UdpReceipt* receipts, int count)
{
    // Winsock has no batch read for UDP outside registered I/O: one read each.
    for (int i = 0; i < count; ++i) {
        const UdpReceipt receipt = receiveUdp(descriptor, buffer + std::size_t(i) * slice, slice);
        if (receipt.size < 0) {
            if (i == 0)
                receipts[0] = receipt;
            return i;
        }
        receipts[i] = receipt;
    }
    return count;
}

bool isAddressNotAvailable(int errorCode)
{
    return errorCode == WSAEADDRNOTAVAIL; // 10049
}

bool isAddressInUse(int errorCode)
{
    return errorCode == WSAEADDRINUSE; // 10048
}

}
