/*
 * Binds a non-blocking IPv4 UDP socket, starting Winsock once per process, and turns Winsock error
 * codes into UTF-8 text for the outcome. When setting the option or binding fails, the socket just
 * made is closed before the code read right after the failure is reported. Closing a descriptor
 * and the two error-code tests round out the calls that work on these sockets and codes.
 */
#include "platform/udp_bind.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

namespace velmora::platform {

namespace {

// Asks the system for the code's message in a buffer it allocates, converts it to UTF-8 in two
// passes (size first, then fill), and strips trailing line breaks and spaces; with no message it
// falls back to "socket error <code>".
std::string systemMessage(int code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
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
        text = "socket error " + std::to_string(code);
    return text;
}

UdpBindOutcome failure(int code)
{
    UdpBindOutcome outcome;
    outcome.errorCode = code;
    outcome.errorText = systemMessage(code);
    return outcome;
}

bool startWinsock()
{
    // The lambda runs once, on the first call, as a static initialiser, and its result is kept for
    // the process: a failed start is not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}

UdpBindOutcome bindUdpIPv4(std::uint32_t address, std::uint16_t port)
{
    if (!startWinsock())
        return failure(WSAGetLastError());
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return failure(WSAGetLastError());
    // Set before bind, where it has to be to apply to this bind.
    BOOL on = TRUE;
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
        const int code = WSAGetLastError();
        ::closesocket(s);
        return failure(code);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // The address comes in host order and is turned to network order here; 0 binds every local
    // address, and a port of 0 lets the system pick one.
    local.sin_addr.s_addr = htonl(address);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int code = WSAGetLastError();
        ::closesocket(s);
        return failure(code);
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    UdpBindOutcome outcome;
    outcome.descriptor = std::intptr_t(s);
    return outcome;
}

void closeUdpSocket(std::intptr_t descriptor)
{
    if (descriptor >= 0)
        ::closesocket(SOCKET(descriptor));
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
