#include "obfuscation/obfuscating_relay.h"

#include <QTest>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace velmora::engine;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes message(uint32_t type, size_t size, uint8_t fill)
{
    // The type is written little-endian into the first four bytes; the tests use WireGuard's types
    // 1 initiation, 2 response and 4 transport.
    Bytes bytes(size, fill);
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = uint8_t(type >> (8 * i));
    return bytes;
}

ObfuscationSettings obfuscated()
{
    ObfuscationSettings settings;
    settings.junkCount = 2;
    settings.junkMin = 30;
    settings.junkMax = 40;
    // As the sizes checked below show, an initiation gets 11 bytes of padding, a response 22 and a
    // transport message 5.
    settings.padding = {11, 22, 33, 5};
    settings.headers = {{{1000, 1999}, {2000, 2999}, {3000, 3999}, {4000, 4999}}};
    std::string error;
    settings.signatures.push_back(*parseSignaturePacket("<b 0x5d3a71e0c4><r 24>", error));
    return settings;
}

// A UDP socket on loopback standing in for wireguard-go, an endpoint or a remote client.
class Peer
{
public:
    Peer()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Binding to port 0 lets the kernel choose; getsockname reads the chosen port back.
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Peer() { ::close(m_fd); }

    uint16_t port() const { return m_port; }

    void sendTo(uint16_t port, const Bytes& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    // The next datagram within a second, with the port it came from; empty when none came.
    std::pair<Bytes, uint16_t> receive(std::chrono::milliseconds patience = 1000ms) const
    {
        pollfd watched{m_fd, POLLIN, 0};
        if (::poll(&watched, 1, int(patience.count())) <= 0)
            return {};
        // 65536 bytes hold any UDP datagram; a failed receive clamps to an empty result.
        Bytes bytes(65536);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        bytes.resize(size_t(std::max<ssize_t>(size, 0)));
        return {bytes, ntohs(from.sin_port)};
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// Runs the relay on a thread of its own until the test ends.
class Running
{
public:
    // m_stop is declared before m_thread, so the eventfd exists before the thread starts and
    // passes it to run.
    explicit Running(ObfuscatingRelay& relay) : m_stop(::eventfd(0, EFD_CLOEXEC)), m_thread([&relay, this] { relay.run(m_stop); }) {}
    ~Running()
    {
        // Writing to the eventfd given to run ends it; the join waits for run to return before the
        // descriptor is closed.
        const uint64_t one = 1;
        (void)::write(m_stop, &one, sizeof one);
        m_thread.join();
        ::close(m_stop);
    }

private:
    int m_stop;
    std::thread m_thread;
};

// Serves the relay on this thread until nothing more arrives for a moment.
void pump(ObfuscatingRelay& relay)
{
    // idle is never reset, so the loop ends at the third 20 ms timeout of the call, whatever
    // arrived between them.
    for (int idle = 0; idle < 3;) {
        std::vector<pollfd> watched;
        // Asked anew each round, since a node relay can gain a socket for each new remote.
        relay.addWatched(watched);
        if (::poll(watched.data(), watched.size(), 20) <= 0) {
            ++idle;
            continue;
        }
        relay.serve(watched, 0);
    }
}

}

class ObfuscatingRelayTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clientCarriesBothWays()
    {
        Peer wireguard, endpoint;
        std::string error;
        auto relay = ObfuscatingRelay::client(obfuscated(), "127.0.0.1", endpoint.port(), 0, 0, error);
        QVERIFY2(relay, error.c_str());
        QVERIFY(relay->localPort() != 0);
        Running running(*relay);
        const WireTransform peerSide(obfuscated());

        // Out: signature, two junk packets, then the padded initiation with its new type.
        const Bytes initiation = message(1, 148, 0xab);
        wireguard.sendTo(relay->localPort(), initiation);
        std::vector<Bytes> wire;
        uint16_t relayOuterPort = 0;
        for (int i = 0; i < 4; ++i) {
            auto [bytes, port] = endpoint.receive();
            wire.push_back(bytes);
            relayOuterPort = port;
        }
        // Four datagrams reach the endpoint: a 29-byte signature packet starting with the
        // signature's five given bytes, two junk packets of 30 to 40 bytes, and the initiation
        // behind 11 bytes of padding, 159 bytes in all.
        QCOMPARE(wire[0].size(), size_t(29));
        QCOMPARE(Bytes(wire[0].begin(), wire[0].begin() + 5), (Bytes{0x5d, 0x3a, 0x71, 0xe0, 0xc4}));
        QVERIFY(wire[1].size() >= 30 && wire[1].size() <= 40);
        QVERIFY(wire[2].size() >= 30 && wire[2].size() <= 40);
        QCOMPARE(wire[3].size(), size_t(11 + 148));
        for (const Bytes& datagram : wire) // nothing starts with a plain WireGuard type
            QVERIFY(!WireTransform::plainKind(datagram) && (datagram[1] | datagram[2] | datagram[3] || datagram[0] > 4 || datagram[0] == 0));
        // The far side's transform strips padding and header and gives back the exact initiation.
        auto restored = peerSide.unwrap(wire[3]);
        QVERIFY(restored);
        QCOMPARE(Bytes(restored->begin(), restored->end()), initiation);

        // Back: the endpoint's wrapped response reaches wireguard-go plain; junk does not.
        WireTransform endpointSide(obfuscated());
        const Bytes response = message(2, 92, 0xcd);
        // The raw 60-byte datagram sent first is what the empty receive at the end checks for.
        endpoint.sendTo(relayOuterPort, Bytes(60, 0x11));
        endpointSide.wrap(response, [&](std::span<const uint8_t> d) { endpoint.sendTo(relayOuterPort, Bytes(d.begin(), d.end())); });
        const auto [plain, from] = wireguard.receive();
        QCOMPARE(plain, response);
        QCOMPARE(from, relay->localPort());
        QVERIFY(wireguard.receive(200ms).first.empty());
    }

    void clientTakesOnlyItsWireGuard()
    {
        Peer wireguard, stranger, endpoint;
        std::string error;
        // Given wireguard-go's port, the relay forwards only datagrams from it: the stranger's
        // transport message is dropped, the same message from wireguard-go arrives behind 5 bytes
        // of padding.
        auto relay = ObfuscatingRelay::client(obfuscated(), "127.0.0.1", endpoint.port(), 0, wireguard.port(), error);
        QVERIFY2(relay, error.c_str());
        Running running(*relay);
        stranger.sendTo(relay->localPort(), message(4, 48, 1));
        QVERIFY(endpoint.receive(200ms).first.empty());
        wireguard.sendTo(relay->localPort(), message(4, 48, 1));
        QCOMPARE(endpoint.receive().first.size(), size_t(5 + 48));
    }

    void nodeGivesEachRemoteItsOwnEndpoint()
    {
        Peer wireguard, first, second;
        std::string error;
        auto relay = ObfuscatingRelay::node(obfuscated(), "127.0.0.1", 0, wireguard.port(), error);
        QVERIFY2(relay, error.c_str());
        WireTransform clientSide(obfuscated());
        const WireTransform checker(obfuscated());

        // Each remote's initiation, after its signature and junk, arrives plain from a port of its own.
        std::map<const Peer*, uint16_t> seenFrom;
        for (const Peer* remote : {&first, &second}) {
            const Bytes initiation = message(1, 148, uint8_t(remote == &first ? 1 : 2));
            clientSide.wrap(initiation, [&](std::span<const uint8_t> d) { remote->sendTo(relay->localPort(), Bytes(d.begin(), d.end())); });
            pump(*relay);
            const auto [plain, from] = wireguard.receive();
            QCOMPARE(plain, initiation);
            QVERIFY(wireguard.receive(50ms).first.empty()); // signature and junk stayed behind
            seenFrom[remote] = from;
        }
        // Distinct source ports make wireguard-go see the two remotes as two loopback peers.
        QVERIFY(seenFrom[&first] != seenFrom[&second]);
        QCOMPARE(relay->remotes(), size_t(2));

        // wireguard-go's reply to each of those ports goes back, wrapped, to that remote only.
        for (const Peer* remote : {&first, &second}) {
            const Bytes response = message(2, 92, uint8_t(remote == &first ? 3 : 4));
            wireguard.sendTo(seenFrom[remote], response);
            pump(*relay);
            auto [wire, from] = remote->receive();
            QCOMPARE(from, relay->localPort());
            // 22 bytes of response padding plus the 92-byte message.
            QCOMPARE(wire.size(), size_t(22 + 92));
            const auto restored = checker.unwrap(wire);
            QVERIFY(restored);
            QCOMPARE(Bytes(restored->begin(), restored->end()), response);
        }
        QVERIFY(first.receive(50ms).first.empty());
        QVERIFY(second.receive(50ms).first.empty());

        // Silent remotes go; the next message makes a new loopback socket.
        relay->forgetIdle(ObfuscatingRelay::Clock::now() + ObfuscatingRelay::kRemoteIdle + 1s);
        QCOMPARE(relay->remotes(), size_t(0));
        clientSide.wrap(message(4, 64, 9), [&](std::span<const uint8_t> d) { first.sendTo(relay->localPort(), Bytes(d.begin(), d.end())); });
        pump(*relay);
        QCOMPARE(wireguard.receive().first, message(4, 64, 9));
        QCOMPARE(relay->remotes(), size_t(1));
    }

    void nodeKeepsNoStateForUnknownDatagrams()
    {
        Peer wireguard, remote;
        std::string error;
        auto relay = ObfuscatingRelay::node(obfuscated(), "127.0.0.1", 0, wireguard.port(), error);
        QVERIFY2(relay, error.c_str());
        // Empty, 35 bytes inside the junk size range, plain initiation and transport messages, and
        // 159 bytes of 0xff, the size of a padded initiation (11 + 148): none may create a remote
        // or reach wireguard-go.
        const Bytes strange[] = {Bytes(), Bytes(35, 0x42), message(1, 148, 0), message(4, 64, 0), Bytes(159, 0xff)};
        for (const Bytes& datagram : strange)
            remote.sendTo(relay->localPort(), datagram);
        pump(*relay);
        QCOMPARE(relay->remotes(), size_t(0));
        QVERIFY(wireguard.receive(50ms).first.empty());
    }

    void nodeBoundsItsRemotes()
    {
        Peer wireguard;
        std::string error;
        auto relay = ObfuscatingRelay::node(obfuscated(), "127.0.0.1", 0, wireguard.port(), error);
        QVERIFY2(relay, error.c_str());
        WireTransform clientSide(obfuscated());
        std::vector<std::unique_ptr<Peer>> remotes;
        // kMaxRemotes + 8 remotes each send one wrapped transport message, served in batches of 32
        // along the way; the count must stop at the limit.
        for (size_t i = 0; i < ObfuscatingRelay::kMaxRemotes + 8; ++i) {
            remotes.push_back(std::make_unique<Peer>());
            clientSide.wrap(message(4, 32, 0), [&](std::span<const uint8_t> d) { remotes.back()->sendTo(relay->localPort(), Bytes(d.begin(), d.end())); });
            if (i % 32 == 31)
                pump(*relay);
        }
        pump(*relay);
        QCOMPARE(relay->remotes(), ObfuscatingRelay::kMaxRemotes);
    }

    void refusesWhatItCannotOpen()
    {
        std::string error;
        // A host name is refused, as is a wireguard-go port of 0, and a local port already bound
        // by another socket gives an error naming that address and port.
        QVERIFY(!ObfuscatingRelay::node(obfuscated(), "localhost", 0, 51820, error));
        QVERIFY(error.find("not an IPv4 address") != std::string::npos);
        QVERIFY(!ObfuscatingRelay::node(obfuscated(), "127.0.0.1", 0, 0, error));
        Peer taken;
        QVERIFY(!ObfuscatingRelay::node(obfuscated(), "127.0.0.1", taken.port(), 51820, error));
        QVERIFY2(error.find("127.0.0.1:" + std::to_string(taken.port())) != std::string::npos, error.c_str());
    }
};

QTEST_GUILESS_MAIN(ObfuscatingRelayTest)
#include "obfuscating_relay_test.moc"
