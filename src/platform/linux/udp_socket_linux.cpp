/*
 * Thin IPv4 UDP socket calls over the Linux API: binding, connecting, and sending and receiving
 * one or many datagrams. Addresses and ports cross this interface in host order and are converted
 * at each call. Interrupted calls are retried. The batch calls use sendmmsg and recvmmsg with up
 * to 64 messages built on the stack, and a would-block result is not reported as an error.
 */
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

UdpBindOutcome failure(int code)
{
    UdpBindOutcome outcome;
    outcome.errorCode = code;
    outcome.errorText = socketErrorText(code);
    return outcome;
}

// A message of one buffer, with the address it goes to or came from.
mmsghdr oneBufferMessage(sockaddr_in& address, iovec& piece)
{
    // The message keeps pointers to address and piece, so both must outlive it. Callers keep them
    // in arrays beside the messages.
    mmsghdr message{};
    message.msg_hdr.msg_name = &address;
    message.msg_hdr.msg_namelen = sizeof address;
    message.msg_hdr.msg_iov = &piece;
    message.msg_hdr.msg_iovlen = 1;
    return message;
}

}

std::string socketErrorText(int errorCode)
{
    return std::strerror(errorCode);
}

UdpBindOutcome bindUdpIPv4(std::uint32_t address, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failure(errno);
    if (address == 0 && port == 0) {
        // Any address, an ephemeral port: the kernel binds the socket so on its first send,
        // with the same random choice of port, one system call sooner.
        UdpBindOutcome outcome;
        outcome.descriptor = fd;
        return outcome;
    }
    const int on = 1;
    // SO_REUSEADDR is set only for a fixed port; an address with port 0 is bound with no reuse.
    if (port != 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        const int code = errno;
        ::close(fd);
        return failure(code);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int code = errno;
        ::close(fd);
        return failure(code);
    }
    UdpBindOutcome outcome;
    outcome.descriptor = fd;
    return outcome;
}

void closeUdpSocket(std::intptr_t descriptor)
{
    if (descriptor >= 0)
        ::close(int(descriptor));
}

bool connectUdpIPv4(std::intptr_t descriptor, std::uint32_t address, std::uint16_t port, std::string* errorText)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(address);
    // On a connected socket the kernel drops datagrams from any other peer.
    if (::connect(int(descriptor), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return true;
    if (errorText)
        *errorText = socketErrorText(errno);
    return false;
}

bool sendUdpIPv4(std::intptr_t descriptor, const char* data, std::size_t size, std::uint32_t address,
                 std::uint16_t port, std::string* errorText)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    ssize_t sent;
    do
        sent = ::sendto(int(descriptor), data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    while (sent < 0 && errno == EINTR);
    // A datagram goes out whole or not at all. A short count is still treated as failure with its
    // own text.
    if (sent == ssize_t(size))
        return true;
    if (errorText)
        *errorText = sent < 0 ? socketErrorText(errno) : "datagram cut short";
    return false;
}

int sendUdpManyIPv4(std::intptr_t descriptor, const UdpOutgoing* datagrams, int count)
{
    constexpr int kMost = 64;
    mmsghdr messages[kMost];
    iovec pieces[kMost];
    sockaddr_in targets[kMost];
    int sentInAll = 0;
    int next = 0;
    while (next < count) {
        // Example: 150 datagrams go out as chunks of 64, 64 and 22. If only 10 of a chunk are
        // sent, the next chunk starts at the 11th.
        const int chunk = count - next < kMost ? count - next : kMost;
        for (int i = 0; i < chunk; ++i) {
            const UdpOutgoing& datagram = datagrams[next + i];
            pieces[i] = iovec{const_cast<char*>(datagram.data), datagram.size};
            targets[i] = sockaddr_in{};
            targets[i].sin_family = AF_INET;
            targets[i].sin_port = htons(datagram.port);
            targets[i].sin_addr.s_addr = htonl(datagram.address);
            messages[i] = oneBufferMessage(targets[i], pieces[i]);
        }
        int sent;
        do
            sent = ::sendmmsg(int(descriptor), messages, unsigned(chunk), 0);
        while (sent < 0 && errno == EINTR);
        // Without errno inspection, a refused first datagram is dropped and the loop goes on, so
        // the result counts only datagrams sent.
        if (sent <= 0) {
            ++next; // the first of the chunk was refused: skip it
            continue;
        }
        sentInAll += sent;
        next += sent;
    }
    return sentInAll;
}

UdpReceipt receiveUdp(std::intptr_t descriptor, char* buffer, std::size_t capacity)
{
    UdpReceipt receipt;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t size;
    do
        size = ::recvfrom(int(descriptor), buffer, capacity, 0, reinterpret_cast<sockaddr*>(&from), &length);
    while (size < 0 && errno == EINTR);
    if (size < 0) {
        // A would-block result leaves the receipt default, with no error code, meaning nothing
        // waited.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            receipt.errorCode = errno;
        return receipt;
    }
    receipt.size = size;
    receipt.address = ntohl(from.sin_addr.s_addr);
    receipt.port = ntohs(from.sin_port);
    return receipt;
}

int receiveUdpMany(std::intptr_t descriptor, char* buffer, std::size_t slice, UdpReceipt* receipts, int count)
{
    constexpr int kMost = 64;
    // Requests above 64 are capped, and receipts must hold that many entries.
    count = count < kMost ? count : kMost;
    mmsghdr messages[kMost];
    iovec pieces[kMost];
    sockaddr_in senders[kMost];
    for (int i = 0; i < count; ++i) {
        // buffer must hold count slices. Example: with slice 2048, the third datagram lands at
        // offset 4096.
        pieces[i] = iovec{buffer + std::size_t(i) * slice, slice};
        messages[i] = oneBufferMessage(senders[i], pieces[i]);
    }
    int read;
    do
        read = ::recvmmsg(int(descriptor), messages, unsigned(count), MSG_DONTWAIT, nullptr);
    while (read < 0 && errno == EINTR);
    if (read <= 0) {
        // Only the first receipt is reset when nothing is read, and it carries the error if the
        // failure was real.
        receipts[0] = UdpReceipt{};
        if (read < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            receipts[0].errorCode = errno;
        return 0;
    }
    for (int i = 0; i < read; ++i) {
        // A datagram longer than the slice arrives cut to it, as with one read.
        receipts[i].size = std::min<std::ptrdiff_t>(std::ptrdiff_t(messages[i].msg_len), std::ptrdiff_t(slice));
        receipts[i].address = ntohl(senders[i].sin_addr.s_addr);
        receipts[i].port = ntohs(senders[i].sin_port);
        receipts[i].errorCode = 0;
    }
    return read;
}

bool isAddressNotAvailable(int errorCode)
{
    return errorCode == EADDRNOTAVAIL;
}

bool isAddressInUse(int errorCode)
{
    return errorCode == EADDRINUSE;
}

}
