// UDP sockets and the readiness set of the Win32 layer, on loopback.
#include "platform/readiness_set.h"
#include "platform/udp_socket.h"
#include "win32_check.h"

#include <winsock2.h>
#include <windows.h>

#include <cstring>

using namespace velmora::platform;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

// Reads the port the system chose for a socket bound to port 0. Returns 0 if getsockname fails,
// which the callers treat as a failure.
std::uint16_t boundPort(std::intptr_t descriptor)
{
    sockaddr_in local{};
    int length = sizeof local;
    if (::getsockname(SOCKET(descriptor), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

// A datagram sent on loopback may take a moment to be readable.
UdpReceipt receiveWithin(std::intptr_t descriptor, char* buffer, std::size_t capacity)
{
    // A receipt with size -1 and errorCode 0 means nothing is waiting yet. The loop retries up to
    // 100 times, 10 ms apart (about a second), and stops on data or on a real error.
    UdpReceipt receipt;
    for (int i = 0; i < 100; ++i) {
        receipt = receiveUdp(descriptor, buffer, capacity);
        if (receipt.size >= 0 || receipt.errorCode != 0)
            break;
        Sleep(10);
    }
    return receipt;
}

void sendAndReceiveOnLoopback()
{
    // Port 0 lets the system pick a free port, so boundPort is needed to learn where to send.
    const UdpBindOutcome a = bindUdpIPv4(kLoopback, 0);
    const UdpBindOutcome b = bindUdpIPv4(kLoopback, 0);
    CHECK(a.descriptor >= 0);
    CHECK(b.descriptor >= 0);
    const std::uint16_t portB = boundPort(b.descriptor);
    CHECK(portB != 0);
    std::string error;
    CHECK(sendUdpIPv4(a.descriptor, "query", 5, kLoopback, portB, &error));
    char buffer[64] = {};
    const UdpReceipt got = receiveWithin(b.descriptor, buffer, sizeof buffer);
    CHECK_EQ(got.size, std::ptrdiff_t(5));
    CHECK_EQ(std::string(buffer, 5), std::string("query"));
    CHECK_EQ(got.address, kLoopback);
    // The receipt carries the sender's port, which must be the port the system chose for a.
    CHECK_EQ(got.port, boundPort(a.descriptor));
    closeUdpSocket(a.descriptor);
    closeUdpSocket(b.descriptor);
}

void longerDatagramArrivesCut()
{
    const UdpBindOutcome a = bindUdpIPv4(kLoopback, 0);
    const UdpBindOutcome b = bindUdpIPv4(kLoopback, 0);
    CHECK(sendUdpIPv4(a.descriptor, "0123456789", 10, kLoopback, boundPort(b.descriptor), nullptr));
    char buffer[4] = {};
    const UdpReceipt got = receiveWithin(b.descriptor, buffer, sizeof buffer);
    // Ten bytes sent into a four-byte buffer: the layer reports the four bytes kept with errorCode
    // 0, so a cut datagram is not treated as a failure.
    CHECK_EQ(got.size, std::ptrdiff_t(4));
    CHECK_EQ(got.errorCode, 0);
    CHECK_EQ(std::string(buffer, 4), std::string("0123"));
    closeUdpSocket(a.descriptor);
    closeUdpSocket(b.descriptor);
}

void nothingWaitingIsNoError()
{
    const UdpBindOutcome a = bindUdpIPv4(kLoopback, 0);
    char buffer[16];
    const UdpReceipt got = receiveUdp(a.descriptor, buffer, sizeof buffer); // returns at once: non-blocking
    // Size -1 with errorCode 0 is the nothing-waiting result that receiveWithin keeps retrying on.
    CHECK_EQ(got.size, std::ptrdiff_t(-1));
    CHECK_EQ(got.errorCode, 0);
    closeUdpSocket(a.descriptor);
}

void bindFailuresKeepTheirCode()
{
    // A port held exclusively by another socket cannot be bound again.
    SOCKET holder = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // The option must be set before bind; it keeps the layer's later bind from sharing the port.
    BOOL on = TRUE;
    ::setsockopt(holder, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // No port is set, so the system picks one, which boundPort then reads back.
    local.sin_addr.s_addr = htonl(kLoopback);
    CHECK(::bind(holder, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0);
    const std::uint16_t port = boundPort(std::intptr_t(holder));
    const UdpBindOutcome taken = bindUdpIPv4(kLoopback, port);
    CHECK_EQ(taken.descriptor, std::intptr_t(-1));
    // Either code is accepted, since a port held exclusively can be refused as in use or with
    // WSAEACCES.
    CHECK(isAddressInUse(taken.errorCode) || taken.errorCode == WSAEACCES);
    CHECK(!taken.errorText.empty());
    std::printf("  port in use: %d, %s\n", taken.errorCode, taken.errorText.c_str());
    // When the layer falls back to "socket error <code>", the system gave no text for the code;
    // this is noted as lacking rather than failed.
    if (taken.errorText == "socket error " + std::to_string(taken.errorCode))
        win32check::lacks("FormatMessage text for Winsock codes (the code is given instead)");
    ::closesocket(holder);

    // 203.0.113.1 is on no interface.
    const UdpBindOutcome elsewhere = bindUdpIPv4(0xCB007101, 0);
    // If the bind succeeds anyway, the socket is closed and the classifier is not checked for this
    // bind.
    if (elsewhere.descriptor >= 0) {
        win32check::lacks("WSAEADDRNOTAVAIL for an address on no interface (the bind succeeded)");
        closeUdpSocket(elsewhere.descriptor);
    } else {
        CHECK(isAddressNotAvailable(elsewhere.errorCode));
    }
    // The classifiers are also checked against the raw codes, so they are tested whichever
    // branches the binds above took.
    CHECK(isAddressInUse(WSAEADDRINUSE));
    CHECK(!isAddressInUse(WSAEADDRNOTAVAIL));
    CHECK(isAddressNotAvailable(WSAEADDRNOTAVAIL));
}

void errorTextNamesTheCode()
{
    const std::string text = socketErrorText(WSAECONNRESET);
    CHECK(!text.empty());
    CHECK(text.find('\n') == std::string::npos);
    // An unknown code yields the fallback form with the code in decimal.
    CHECK(socketErrorText(123456789) == "socket error 123456789");
}

void readinessSetIsAbsent()
{
    // The Windows event loop watches each socket; the caller falls back to that.
    const std::intptr_t set = openReadinessSet();
    // On Windows the set is always -1. The other calls must accept -1 and do nothing harmful:
    // adding fails, taking yields 0, and remove and close return quietly.
    CHECK_EQ(set, std::intptr_t(-1));
    CHECK(!addToReadinessSet(set, 5, 1));
    std::uint64_t tags[4] = {};
    CHECK_EQ(takeReadySockets(set, tags, 4), 0);
    removeFromReadinessSet(set, 5);
    closeReadinessSet(set);
}

}

int main()
{
    // Each case binds and closes its own sockets, so no case depends on the state another left.
    return win32check::runAll("udp_socket", {
        {"sendAndReceiveOnLoopback", sendAndReceiveOnLoopback},
        {"longerDatagramArrivesCut", longerDatagramArrivesCut},
        {"nothingWaitingIsNoError", nothingWaitingIsNoError},
        {"bindFailuresKeepTheirCode", bindFailuresKeepTheirCode},
        {"errorTextNamesTheCode", errorTextNamesTheCode},
        {"readinessSetIsAbsent", readinessSetIsAbsent},
    });
}
