/*
 * Tests WireTransform, which turns each outgoing WireGuard message into the datagrams sent on the
 * wire and turns received datagrams back into the message. Wrapping prepends random padding of a
 * per-type length and swaps the four-byte type field for a random value from a per-type range.
 * Before an initiation it also emits the configured signature packets and junk datagrams.
 * Unwrapping accepts only a datagram whose length and header fit one type exactly, rewrites it in
 * place and returns a view past the padding; anything else is dropped untouched. A global
 * allocation counter lets one test check that the datagram paths make no heap allocation.
 */
#include "obfuscation/wire_transform.h"

#include <QTest>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>
#include <set>

using namespace velmora::engine;

// Counts heap allocations, so a test can show the datagram paths make none.
static std::atomic<size_t> g_allocations{0};
// This replaces operator new for the whole test binary, so every allocation is counted, Qt's
// included. malloc(0) may return null, so a zero-size request asks for one byte to keep the result
// non-null and not mistaken for failure.
void* operator new(size_t size)
{
    ++g_allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
// The delete overloads are replaced together with new so that blocks taken from malloc go back to
// free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

using Bytes = std::vector<uint8_t>;

// Reads four bytes little-endian, the order in which header values are checked; for example 58 02
// 00 00 gives 600.
uint32_t little(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Big-endian read, used for the counter and time fields of a signature packet.
uint32_t big(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

// Byte i is fill + 7·i truncated to a byte, and then the first four bytes are overwritten with the
// type little-endian, so message(1, 148) starts 01 00 00 00. Different fills give different
// contents for the same type.
Bytes message(uint32_t type, size_t size, uint8_t fill = 0)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(fill + i * 7);
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = uint8_t(type >> (8 * i));
    return bytes;
}

// Padding and header ranges are indexed by type minus one: an initiation gets 15 padding bytes and
// a header in 100..200, a response 25 and exactly 300, a cookie reply 7 and 400..500, and a
// transport 9 and 600..700. Each initiation is preceded by two signature packets and three junk
// datagrams of 10 to 20 bytes.
ObfuscationSettings obfuscated()
{
    ObfuscationSettings settings;
    settings.junkCount = 3;
    settings.junkMin = 10;
    settings.junkMax = 20;
    settings.padding = {15, 25, 7, 9};
    settings.headers = {{{100, 200}, {300, 300}, {400, 500}, {600, 700}}};
    std::string error;
    // As the tests check it, this packet is three literal bytes, a four-byte counter, a four-byte
    // time and five random bytes, 16 in all; the second packet is three random bytes.
    settings.signatures.push_back(*parseSignaturePacket("<b 0xc0ffee><c><t><r 5>", error));
    settings.signatures.push_back(*parseSignaturePacket("<r 3>", error));
    return settings;
}

std::vector<Bytes> wrapAll(WireTransform& transform, const Bytes& plain, bool* accepted = nullptr)
{
    std::vector<Bytes> sent;
    // Each datagram is copied out inside the callback so that all of them can be inspected after
    // wrap returns; wrap's bool tells whether the message was accepted.
    const bool ok = transform.wrap(plain, [&](std::span<const uint8_t> datagram) { sent.emplace_back(datagram.begin(), datagram.end()); });
    if (accepted)
        *accepted = ok;
    return sent;
}

}

class WireTransformTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyMessageKindRoundTrips_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("padding");
        QTest::addColumn<uint>("low");
        QTest::addColumn<uint>("high");
        QTest::newRow("initiation") << 1 << 148 << 15 << 100u << 200u;
        QTest::newRow("response") << 2 << 92 << 25 << 300u << 300u;
        QTest::newRow("cookie reply") << 3 << 64 << 7 << 400u << 500u;
        QTest::newRow("empty transport (keepalive)") << 4 << 32 << 9 << 600u << 700u;
        QTest::newRow("full transport") << 4 << 1452 << 9 << 600u << 700u;
    }

    void everyMessageKindRoundTrips()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, padding);
        QFETCH(uint, low);
        QFETCH(uint, high);
        WireTransform transform(obfuscated());
        const Bytes plain = message(uint32_t(type), size_t(size));
        std::vector<Bytes> paddings;
        // Two rounds on one transform show that wrap and unwrap work repeatedly and that the
        // padding is drawn anew each time.
        for (int round = 0; round < 2; ++round) {
            const auto sent = wrapAll(transform, plain);
            // With these settings an initiation yields six datagrams and any other type yields
            // one.
            QCOMPARE(sent.size(), size_t(type == 1 ? 2 + 3 + 1 : 1)); // signatures and junk before an initiation only
            Bytes wire = sent.back();
            QCOMPARE(wire.size(), size_t(padding + size));
            // The header sits right after the padding, for example at offset 15 for an initiation.
            const uint32_t header = little(wire.data() + padding);
            QVERIFY2(header >= low && header <= high, qPrintable(QString::number(header)));
            // Only the type field changes; the rest of the message follows unmodified.
            QVERIFY(std::equal(plain.begin() + 4, plain.end(), wire.begin() + padding + 4));
            paddings.emplace_back(wire.begin(), wire.begin() + padding);

            const auto restored = transform.unwrap(wire);
            QVERIFY(restored);
            QCOMPARE(restored->data(), wire.data() + padding); // restored in place, padding skipped
            QCOMPARE(Bytes(restored->begin(), restored->end()), plain);
        }
        QVERIFY(paddings[0] != paddings[1]); // fresh random padding for every message
    }

    void neutralValuesAreThePlainMessages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::newRow("initiation") << 1 << 148;
        QTest::newRow("response") << 2 << 92;
        QTest::newRow("cookie reply") << 3 << 64;
        QTest::newRow("transport") << 4 << 100;
    }

    void neutralValuesAreThePlainMessages()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        // Default settings report neutral(), and wrap then sends exactly the input while unwrap
        // returns it unchanged.
        WireTransform transform{ObfuscationSettings{}};
        QVERIFY(transform.settings().neutral());
        const Bytes plain = message(uint32_t(type), size_t(size));
        const auto sent = wrapAll(transform, plain);
        // A single datagram, identical to the message.
        QCOMPARE(sent, std::vector<Bytes>{plain});
        Bytes wire = plain;
        const auto restored = transform.unwrap(wire);
        QVERIFY(restored);
        QCOMPARE(Bytes(restored->begin(), restored->end()), plain);
    }

    void signatureAndJunkPrecedeEachInitiation()
    {
        WireTransform transform(obfuscated());
        // Seconds taken before and after the wraps bound the time written into each signature
        // packet.
        const auto before = uint32_t(std::time(nullptr));
        const auto first = wrapAll(transform, message(1, 148));
        const auto second = wrapAll(transform, message(1, 148));
        const auto after = uint32_t(std::time(nullptr));
        for (const auto& sent : {first, second}) {
            QCOMPARE(sent.size(), size_t(6));
            QCOMPARE(sent[0].size(), size_t(3 + 4 + 4 + 5));
            QCOMPARE(Bytes(sent[0].begin(), sent[0].begin() + 3), (Bytes{0xc0, 0xff, 0xee}));
            // The time field starts at offset 7, after the three literal bytes and the counter.
            QVERIFY(big(sent[0].data() + 7) >= before && big(sent[0].data() + 7) <= after);
            QCOMPARE(sent[1].size(), size_t(3));
            for (size_t junk = 2; junk < 5; ++junk)
                QVERIFY(sent[junk].size() >= 10 && sent[junk].size() <= 20);
            QCOMPARE(sent[5].size(), size_t(15 + 148));
        }
        // The counter goes up with every signature packet sent.
        QCOMPARE(big(second[0].data() + 3), big(first[0].data() + 3) + 2);
        // Junk contents are random, so the first junk datagrams of two initiations differ.
        QVERIFY(first[2] != second[2]);
    }

    void headerValuesCoverTheRange()
    {
        ObfuscationSettings settings;
        // Only the transport range is set and there is no padding, so the header is at offset 0;
        // 300 wraps should hit each of 7, 8 and 9 and nothing outside them.
        settings.headers[3] = {7, 9};
        WireTransform transform(settings);
        std::set<uint32_t> seen;
        for (int i = 0; i < 300; ++i)
            seen.insert(little(wrapAll(transform, message(4, 32)).back().data()));
        QCOMPARE(seen, (std::set<uint32_t>{7, 8, 9}));
    }

    void whatIsNotAMessageOfThePeerIsDropped_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        auto bytes = [](const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())); };
        auto withHeader = [](size_t size, size_t at, uint32_t value) {
            // Type 0xeeeeeeee leaves no valid header anywhere, and the chosen value is then
            // written at the chosen offset, so each row departs from a valid datagram in one
            // respect.
            Bytes b = message(0xeeeeeeee, size);
            for (int i = 0; i < 4; ++i)
                b[at + size_t(i)] = uint8_t(value >> (8 * i));
            return b;
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("three bytes") << QByteArray("\x01\x00\x00", 3);
        // Unpadded messages have the wrong length for their type and are dropped.
        QTest::newRow("plain initiation") << bytes(message(1, 148));
        QTest::newRow("plain transport") << bytes(message(4, 64));
        // 163 = 15 + 148 is the right length for an initiation, but 99 lies just below 100..200.
        QTest::newRow("initiation header below its range") << bytes(withHeader(163, 15, 99));
        QTest::newRow("initiation header above its range") << bytes(withHeader(163, 15, 201));
        QTest::newRow("initiation header at the wrong place") << bytes(withHeader(163, 0, 150));
        QTest::newRow("initiation one byte short") << bytes(withHeader(162, 15, 150));
        QTest::newRow("initiation one byte long") << bytes(withHeader(164, 15, 150));
        // 117 = 25 + 92 fits a response, but 150 is in the initiation's range, not the response's
        // 300.
        QTest::newRow("response with the initiation's header") << bytes(withHeader(117, 25, 150));
        QTest::newRow("cookie one byte long") << bytes(withHeader(72, 7, 450));
        // A transport needs at least 9 + 32 = 41 bytes, and 40 is one short.
        QTest::newRow("transport one byte short") << bytes(withHeader(40, 9, 650));
        QTest::newRow("transport header above its range") << bytes(withHeader(200, 9, 701));
        // Twenty bytes, the largest junk size, is shorter than any wrapped message.
        QTest::newRow("junk-sized") << bytes(withHeader(20, 9, 650));
    }

    void whatIsNotAMessageOfThePeerIsDropped()
    {
        QFETCH(QByteArray, datagram);
        WireTransform transform(obfuscated());
        Bytes wire(datagram.begin(), datagram.end());
        const Bytes original = wire;
        QVERIFY(!transform.unwrap(wire));
        QCOMPARE(wire, original); // a dropped datagram is left as it came
    }

    void signatureAndJunkPacketsAreDropped()
    {
        WireTransform sender(obfuscated());
        // The receiver is a separate const instance with the same settings, so unwrap needs none
        // of the sender's state.
        const WireTransform receiver(obfuscated());
        for (int round = 0; round < 50; ++round) {
            auto sent = wrapAll(sender, message(1, 148, uint8_t(round)));
            // Every datagram but the last is a signature or junk packet and must be dropped; the
            // fill changes each round so the messages vary.
            for (size_t i = 0; i + 1 < sent.size(); ++i)
                QVERIFY(!receiver.unwrap(sent[i]));
            QVERIFY(receiver.unwrap(sent.back()));
        }
    }

    void refusesToWrapWhatIsNotAWireGuardMessage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::newRow("unknown type") << 5 << 148;
        QTest::newRow("type zero") << 0 << 64;
        // The low byte says initiation, but a nonzero upper byte makes the type invalid.
        QTest::newRow("type with a reserved byte set") << 0x01000001 << 148;
        // An initiation, response or cookie reply must be exactly its size, while a transport only
        // needs at least 32 bytes.
        QTest::newRow("short initiation") << 1 << 147;
        QTest::newRow("long response") << 2 << 93;
        QTest::newRow("long cookie") << 3 << 65;
        QTest::newRow("short transport") << 4 << 31;
    }

    void refusesToWrapWhatIsNotAWireGuardMessage()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        WireTransform transform(obfuscated());
        bool accepted = true;
        QVERIFY(wrapAll(transform, message(uint32_t(type), size_t(size)), &accepted).empty());
        QVERIFY(!accepted);
    }

    void datagramPathsDoNotAllocate()
    {
        WireTransform transform(obfuscated());
        const Bytes plain = message(4, 1452), initiation = message(1, 148);
        size_t total = 0;
        // The callback and buffers are made before the count is read, so only allocations inside
        // wrap and unwrap are seen.
        const WireTransform::Send count = [&total](std::span<const uint8_t> datagram) { total += datagram.size(); };
        Bytes wire(65536);
        WireRandom random(7);
        const size_t before = g_allocations;
        for (int i = 0; i < 2000; ++i) {
            transform.wrap(plain, count);
            // Random lengths up to 2000 filled with random bytes exercise the drop path, and the
            // 64 KiB buffer holds any of them.
            const size_t size = size_t(random.between(0, 2000));
            random.fill({wire.data(), size});
            transform.unwrap({wire.data(), size});
        }
        // One initiation at the end covers the signature and junk path.
        transform.wrap(initiation, count);
        QCOMPARE(g_allocations - before, size_t(0));
        QVERIFY(total > 0);
    }
};

QTEST_GUILESS_MAIN(WireTransformTest)
#include "wire_transform_test.moc"
