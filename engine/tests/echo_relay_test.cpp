/*
 * Checks the ICMP echo helpers and EchoRelay: a request built by makeEchoRequest must parse back
 * and be refused once a header or checksum byte is spoiled, its reply must carry valid checksums,
 * and the relay must turn a wrapped request back into its reply at most once, within kPatience and
 * with no more than kMaxWaiting waiting.
 */
#include "echo_relay.h"
#include "icmp_echo.h"
#include "ipv4.h"

#include <QTest>

using namespace velmora::engine;
using namespace std::chrono_literals;

namespace {
const uint32_t kTunnelAddress = *parseIpv4("10.66.0.2");
const uint32_t kGateway = *parseIpv4("10.66.0.1");

std::vector<uint8_t> request(uint16_t sequence = 7)
{
    // From the tunnel address to the gateway with identifier 0x1234; the IPv4 header is 20 bytes,
    // so the ICMP part starts at byte 20.
    return makeEchoRequest({kTunnelAddress, kGateway, 0x1234, sequence}, 56);
}
}

class EchoRelayTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheRequestItBuilt()
    {
        const auto packet = request();
        const auto echo = readEchoRequest(packet);
        QVERIFY(echo);
        QCOMPARE(echo->source, kTunnelAddress);
        QCOMPARE(echo->destination, kGateway);
        QCOMPARE(echo->identifier, uint16_t(0x1234));
        QCOMPARE(echo->sequence, uint16_t(7));
    }

    void refusesWhatIsNotASoundEchoRequest_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("value");
        // Each row overwrites one byte: 0x65 makes the version 6, 17 in the protocol byte is UDP,
        // 0x20 in byte 6 sets more-fragments, byte 12 spoils the header checksum, type 0 is a
        // reply, byte 40 spoils the ICMP checksum.
        QTest::newRow("ipv6") << 0 << 0x65;
        QTest::newRow("udp") << 9 << 17;
        QTest::newRow("fragment") << 6 << 0x20;
        QTest::newRow("header checksum") << 12 << 11;
        QTest::newRow("echo reply") << 20 << 0;
        QTest::newRow("data checksum") << 40 << 0xee;
    }

    void refusesWhatIsNotASoundEchoRequest()
    {
        QFETCH(int, offset);
        QFETCH(int, value);
        auto packet = request();
        packet[size_t(offset)] = uint8_t(value);
        QVERIFY(!readEchoRequest(packet));
    }

    void replyAnswersTheRequest()
    {
        const auto packet = request();
        const auto reply = makeEchoReply(packet);
        QCOMPARE(reply.size(), packet.size());
        // A checksum over a span that includes its own correct checksum field comes to zero.
        QCOMPARE(internetChecksum({reply.data(), 20}), uint16_t(0));
        QCOMPARE(internetChecksum({reply.data() + 20, reply.size() - 20}), uint16_t(0));
        QCOMPARE(reply[20], uint8_t(0));
        QVERIFY(std::equal(reply.begin() + 12, reply.begin() + 16, packet.begin() + 16)); // addresses swapped
        QVERIFY(std::equal(reply.begin() + 16, reply.begin() + 20, packet.begin() + 12));
        // Only type and checksum change; identifier, sequence and data from byte 24 on stay as
        // they were.
        QVERIFY(std::equal(reply.begin() + 24, reply.end(), packet.begin() + 24)); // id, sequence, data
    }

    void returnedDatagramBecomesTheReplyOnce()
    {
        EchoRelay relay;
        const auto start = EchoRelay::Clock::now();
        const auto packet = request();
        const auto datagram = relay.wrap(packet, start);
        const auto returned = relay.unwrap(datagram, start + 80ms);
        QVERIFY(returned);
        QCOMPARE(returned->reply, makeEchoReply(packet));
        QVERIFY(returned->roundTrip == 80ms);
        QVERIFY(!relay.unwrap(datagram, start + 90ms)); // a duplicate is not answered twice
    }

    void strangeDatagramsAreDropped()
    {
        EchoRelay relay;
        const auto now = EchoRelay::Clock::now();
        auto datagram = relay.wrap(request(), now);
        auto altered = datagram;
        // A flipped last byte, a flipped byte 7 or a six-byte stub gets no reply, and none of them
        // uses up the waiting request: the untouched datagram still unwraps afterwards.
        altered.back() ^= 1;
        QVERIFY(!relay.unwrap(altered, now));
        auto otherToken = datagram;
        otherToken[7] ^= 1;
        QVERIFY(!relay.unwrap(otherToken, now));
        QVERIFY(!relay.unwrap(std::vector<uint8_t>(datagram.begin(), datagram.begin() + 6), now));
        QVERIFY(relay.unwrap(datagram, now));
    }

    void lateAnswersAreForgotten()
    {
        EchoRelay relay;
        const auto now = EchoRelay::Clock::now();
        const auto datagram = relay.wrap(request(), now);
        // One millisecond past kPatience the request is dropped rather than answered, and it
        // leaves the waiting count.
        QVERIFY(!relay.unwrap(datagram, now + EchoRelay::kPatience + 1ms));
        QCOMPARE(relay.waiting(), size_t(0));
    }

    void waitingIsBounded()
    {
        EchoRelay relay;
        const auto now = EchoRelay::Clock::now();
        // kMaxWaiting + 1 requests are wrapped; the count stays at the limit and sequence 0, the
        // oldest, was pushed out.
        const auto first = relay.wrap(request(0), now);
        for (size_t i = 1; i <= EchoRelay::kMaxWaiting; ++i)
            relay.wrap(request(uint16_t(i)), now);
        QCOMPARE(relay.waiting(), EchoRelay::kMaxWaiting);
        QVERIFY(!relay.unwrap(first, now)); // the oldest made room
    }
};

QTEST_GUILESS_MAIN(EchoRelayTest)
#include "echo_relay_test.moc"
