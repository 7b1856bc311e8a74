#pragma once
#include "obfuscation/wire_transform.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct pollfd;
struct sockaddr_in;

namespace velmora::engine {

// A UDP relay that puts the obfuscation on the wire for a WireGuard implementation on the
// same machine. Non-blocking sockets driven by the engine's poll loop (`addWatched`/`serve`,
// like the control server) or by `run` on a thread or process of its own.
//
// Client: wireguard-go's peer endpoint is 127.0.0.1:localPort(); what it sends is wrapped and
// goes to the real endpoint, what comes back is unwrapped and handed to it.
// Node: datagrams from each remote address are unwrapped and forwarded to wireguard-go's
// listen port from a loopback socket of that remote (so each client is its own endpoint to
// wireguard-go); its replies are wrapped and go back to that remote.
class ObfuscatingRelay
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxRemotes = 256;
    static constexpr std::chrono::seconds kRemoteIdle{180};

    // `localPort` 0 takes a free port; `wireguardPort` 0 accepts the latest loopback sender
    // as the local WireGuard, otherwise only 127.0.0.1:wireguardPort.
    static std::unique_ptr<ObfuscatingRelay> client(const ObfuscationSettings& settings, const std::string& endpointHost,
                                                    uint16_t endpointPort, uint16_t localPort, uint16_t wireguardPort,
                                                    std::string& error);
    // Listens on `listenAddress`:`listenPort` (an IPv4 address, "0.0.0.0" for all; port 0 takes
    // a free one) and forwards to wireguard-go on 127.0.0.1:`wireguardPort`.
    static std::unique_ptr<ObfuscatingRelay> node(const ObfuscationSettings& settings, const std::string& listenAddress,
                                                  uint16_t listenPort, uint16_t wireguardPort, std::string& error);
    ~ObfuscatingRelay();

    ObfuscatingRelay(const ObfuscatingRelay&) = delete;
    ObfuscatingRelay& operator=(const ObfuscatingRelay&) = delete;

    // Client: the loopback port wireguard-go sends to. Node: the port remotes send to.
    uint16_t localPort() const { return m_localPort; }

    // The descriptors to watch for reading, after the caller's own.
    void addWatched(std::vector<pollfd>& watched) const;
    // Handles every descriptor of `watched` from `first` on that has events; ages remotes out.
    void serve(const std::vector<pollfd>& watched, size_t first);
    // Relays until `stopFd` (an eventfd or a pipe) becomes readable.
    void run(int stopFd);

    // Node: the remotes that have a loopback socket now.
    size_t remotes() const { return m_remotes.size(); }
    // Closes the loopback sockets of remotes silent for longer than `kRemoteIdle` at `now`;
    // `serve` does it every few seconds.
    void forgetIdle(Clock::time_point now);

private:
    enum class Mode { client, node };
    struct Address
    {
        uint32_t host = 0; // network byte order, as in sockaddr_in
        uint16_t port = 0;
        auto operator<=>(const Address&) const = default;
    };
    struct Remote
    {
        int fd = -1; // connected to wireguard-go
        Clock::time_point lastSeen;
    };

    ObfuscatingRelay(Mode mode, const ObfuscationSettings& settings);
    void readOuter();
    void readLocal();
    void readRemote(int fd);
    int remoteSocket(const Address& from, Clock::time_point now);
    void dropRemote(std::map<Address, Remote>::iterator remote);
    void sendOuter(std::span<const uint8_t> datagram, const Address* to);

    Mode m_mode;
    WireTransform m_transform;
    int m_outer = -1;     // client: connected to the endpoint; node: the listening socket
    int m_local = -1;     // client only: where wireguard-go sends
    uint16_t m_localPort = 0;
    uint16_t m_wireguardPort = 0;
    Address m_wireguard;  // client: where the unwrapped messages go
    std::map<Address, Remote> m_remotes;
    std::map<int, Address> m_remoteByFd;
    Clock::time_point m_nextSweep;
    std::unique_ptr<uint8_t[]> m_buffer;
};

}
