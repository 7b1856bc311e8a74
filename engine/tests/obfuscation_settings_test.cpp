/*
 * Qt test cases for the parser of signature packets and for the settings built from a parsed
 * engine config. Signature text goes through parseSignaturePacket, and describe flattens the tags
 * of the result so a table row can compare them as one string; the row also checks the packet's
 * size. Config cases start from sampleConfig and either change one line with replaced or splice in
 * a whole block, then call parseEngineConfig and, where it succeeds, fromConfig in that order.
 * Refusals are checked by substring, so a row may give only the start of the expected message,
 * including its line number.
 */
#include "obfuscation/obfuscation_settings.h"
#include "sample_config.h"

#include <QTest>

using namespace velmora::engine;

namespace {

// "b c0ffee|r 16|c|t": the tags in a form a table row can spell.
std::string describe(const SignaturePacket& packet)
{
    // Each nibble indexes this table, so bytes always print in lower case whatever case the input
    // used: 0xAB gives "ab". This is why the "upper-case hex" row expects "b abcd".
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const SignatureTag& tag : packet.tags) {
        // The separator goes before every tag except the first, so one tag gives no '|' and a
        // packet without tags gives an empty string.
        if (!out.empty())
            out += '|';
        switch (tag.kind) {
        case SignatureTag::Kind::bytes:
            out += "b ";
            for (const uint8_t byte : tag.bytes)
                out += {digits[byte >> 4], digits[byte & 0xf]};
            break;
        // A random tag prints only its length, so <r 24> becomes "r 24".
        case SignatureTag::Kind::random: out += "r " + std::to_string(tag.length); break;
        case SignatureTag::Kind::counter: out += "c"; break;
        case SignatureTag::Kind::timestamp: out += "t"; break;
        }
    }
    return out;
}

// Only the first occurrence is replaced. If the sample lacks the text, qFatal stops the whole run,
// so a changed sampleConfig fails loudly instead of testing an unedited config.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        qFatal("the sample has no \"%s\"", from.c_str());
    return text.replace(at, from.size(), to);
}

}

class ObfuscationSettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsSignatureTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<int>("size");
        QTest::newRow("empty sends nothing") << "" << "" << 0;
        QTest::newRow("only spaces") << "   " << "" << 0;
        // The size traces as 5 literal bytes plus 24 random bytes, which is 29.
        QTest::newRow("bytes then random") << "<b 0x5d3a71e0c4><r 24>" << "b 5d3a71e0c4|r 24" << 29;
        QTest::newRow("counter and time") << " <c> <t> " << "c|t" << 8;
        QTest::newRow("upper-case hex") << "<b 0XAbCd>" << "b abcd" << 2;
        // Read with the row above, these sizes show that a counter and a timestamp each count 4
        // bytes: r 8 plus c is 12, and c plus t is 8.
        QTest::newRow("spaces inside tags") << "< r 8 ><c >" << "r 8|c" << 12;
        // 65507 is the largest random length that is accepted. It is the largest UDP payload over
        // IPv4, and the row for 65508 is refused.
        QTest::newRow("largest random") << "<r 65507>" << "r 65507" << 65507;
    }

    void readsSignatureTags()
    {
        QFETCH(QString, text);
        QFETCH(QString, tags);
        QFETCH(int, size);
        std::string error;
        const auto packet = parseSignaturePacket(text.toStdString(), error);
        // QVERIFY2 stops before the packet is dereferenced and prints the parser's error.
        QVERIFY2(packet, error.c_str());
        QCOMPARE(describe(*packet), tags.toStdString());
        QCOMPARE(packet->size(), size_t(size));
    }

    void refusesMalformedSignatureTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("odd hex digits") << "<b 0xabc>" << "<b> without 0x";
        QTest::newRow("hex without 0x") << "<b abcd>" << "<b> without 0x";
        QTest::newRow("no bytes") << "<b 0x>" << "<b> without 0x";
        QTest::newRow("not hex") << "<b 0xzz>" << "<b> without 0x";
        QTest::newRow("signed hex") << "<b 0x-1>" << "<b> without 0x";
        QTest::newRow("bytes without argument") << "<b>" << "<b> without 0x";
        QTest::newRow("zero random") << "<r 0>" << "<r> without a length from 1 to 65507";
        QTest::newRow("negative random") << "<r -1>" << "<r> without a length";
        QTest::newRow("random over a datagram") << "<r 65508>" << "<r> without a length";
        QTest::newRow("random without length") << "<r>" << "<r> without a length";
        QTest::newRow("random with junk") << "<r 1x>" << "<r> without a length";
        QTest::newRow("unknown tag") << "<x>" << "unknown tag <x>";
        // A valid tag before a bad one does not save the text: any bad tag rejects all of it.
        QTest::newRow("empty tag") << "<b 0x01><>" << "unknown tag <>";
        QTest::newRow("glued letters") << "<cc>" << "unknown tag <cc>";
        QTest::newRow("counter with argument") << "<c 4>" << "unknown tag <c 4>";
        QTest::newRow("unclosed") << "<b 0x01" << "without its >";
        QTest::newRow("nested") << "<b <r 1>>" << "without its >";
        QTest::newRow("text before") << "b 0x01" << "outside a tag";
        QTest::newRow("text after") << "<c>junk" << "outside a tag";
        // Each tag fits on its own, but 65507 plus the counter's 4 bytes is more than a datagram
        // holds, so the total is checked as well as each length.
        QTest::newRow("longer than a datagram") << "<r 65507><c>" << "longer than a UDP datagram";
    }

    void refusesMalformedSignatureTags()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        std::string message;
        QVERIFY(!parseSignaturePacket(text.toStdString(), message));
        QVERIFY2(message.find(error.toStdString()) != std::string::npos, message.c_str());
    }

    void takesTheFileValues()
    {
        std::string error;
        // The sample's I1 line must match exactly, three spaces included. It is replaced so that
        // I3 and an empty I4 are added, and I2 stays absent.
        const auto config = parseEngineConfig(
            replaced(velmora::engine::test::sampleConfig(), "I1   = <b 0xc0ffee><r 16>\n", "I1 = <b 0xc0ffee><r 16>\nI3 = <t>\nI4 =\n"),
            error);
        QVERIFY2(config, error.c_str());
        const auto settings = ObfuscationSettings::fromConfig(*config, error);
        QVERIFY2(settings, error.c_str());
        QCOMPARE(settings->junkCount, 4);
        QCOMPARE(settings->junkMin, 40);
        QCOMPARE(settings->junkMax, 70);
        QCOMPARE(settings->padding, (std::array<size_t, 4>{15, 25, 0, 0}));
        QCOMPARE(settings->headers[2].low, 400u);
        QCOMPARE(settings->headers[2].high, 500u);
        // Only I1 and I3 produce packets, so index 1 holds I3's packet and not a third slot.
        QCOMPARE(settings->signatures.size(), size_t(2)); // the empty I4 sends nothing
        QCOMPARE(describe(settings->signatures[0]), std::string("b c0ffee|r 16"));
        QCOMPARE(describe(settings->signatures[1]), std::string("t"));
        QVERIFY(!settings->neutral());
    }

    void neutralValuesAreRecognised_data()
    {
        QTest::addColumn<QString>("obfuscation");
        QTest::addColumn<bool>("neutral");
        // Every count and padding is 0, each H is a single value (H2 written as the range 2-2),
        // and I1 is empty. Each row below flips exactly one of these.
        const QString plain = "Jc = 0\nJmin = 0\nJmax = 0\nS1 = 0\nS2 = 0\nS3 = 0\nS4 = 0\nH1 = 1\nH2 = 2-2\nH3 = 3\nH4 = 4\nI1 =\n";
        QTest::newRow("written out") << plain << true;
        // With every key removed the result must still be neutral, so keys that are left out take
        // neutral values.
        QTest::newRow("left out") << "" << true;
        QTest::newRow("one junk packet") << QString(plain).replace("Jc = 0", "Jc = 1") << false;
        QTest::newRow("transport padding") << QString(plain).replace("S4 = 0", "S4 = 1") << false;
        QTest::newRow("transport type range") << QString(plain).replace("H4 = 4", "H4 = 4-5") << false;
        QTest::newRow("signature") << QString(plain).replace("I1 =", "I1 = <c>") << false;
    }

    void neutralValuesAreRecognised()
    {
        QFETCH(QString, obfuscation);
        QFETCH(bool, neutral);
        std::string text = velmora::engine::test::sampleConfig();
        // The splice runs from "Jc" up to but not including "\n[Peer]". It swaps all of the
        // sample's Jc through I1 lines and keeps the peer section.
        const size_t from = text.find("Jc");
        text.replace(from, text.find("\n[Peer]") - from, obfuscation.toStdString());
        std::string error;
        const auto config = parseEngineConfig(text, error);
        QVERIFY2(config, error.c_str());
        const auto settings = ObfuscationSettings::fromConfig(*config, error);
        QVERIFY2(settings, error.c_str());
        QCOMPARE(settings->neutral(), neutral);
    }

    // Columns: the sample text to replace, its replacement, and the expected error substring. An
    // empty error means the config must be accepted.
    void refusesValuesTheWireCannotCarry_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("error");
        QTest::newRow("too many junk packets") << "Jc   = 4" << "Jc   = 129" << "line 6: Jc must be at most 128";
        QTest::newRow("junk over a datagram") << "Jmax = 70" << "Jmax = 65508" << "line 8: Jmax must be at most 65507";
        QTest::newRow("initiation over a datagram") << "S1   = 15" << "S1   = 65360"
                                                    << "line 9: S1 makes a handshake initiation longer than a UDP datagram";
        QTest::newRow("transport over a datagram") << "S4   = 0" << "S4   = 64200"
                                                   << "line 12: S4 makes a transport message longer";
        // The sample's S1 = 15 makes an initiation of 163 bytes, so S2 = 71 reaching the same 163
        // puts the unpadded response at 92 bytes.
        QTest::newRow("response as long as initiation") << "S2   = 25" << "S2   = 71"
                                                        << "line 10: S2 makes a handshake response as long as a handshake initiation (163 bytes)";
        QTest::newRow("cookie as long as initiation") << "S3   = 0" << "S3   = 99"
                                                      << "line 11: S3 makes a cookie reply as long as a handshake initiation";
        // With S2 = 25 the response is 117 bytes. S3 = 53 matches that, and S3 = 99 above matches
        // 163, which puts the unpadded cookie reply at 64 bytes.
        QTest::newRow("cookie as long as response") << "S3   = 0" << "S3   = 53"
                                                    << "line 11: S3 makes a cookie reply as long as a handshake response (117 bytes)";
        // A shared endpoint counts as overlap: 200-300 meets H1's 100-200 at 200.
        QTest::newRow("ranges overlap at an end") << "H2   = 300-300" << "H2   = 200-300" << "line 14: H2 overlaps H1";
        QTest::newRow("range inside another") << "H4   = 600-700" << "H4   = 450" << "line 16: H4 overlaps H3";
        QTest::newRow("same single value") << "H3   = 400-500" << "H3   = 300" << "line 15: H3 overlaps H2";
        // A range covering every 32-bit value clashes with all three others, and the message names
        // H1.
        QTest::newRow("range around all") << "H4   = 600-700" << "H4   = 0-4294967295" << "line 16: H4 overlaps H1";
        QTest::newRow("malformed signature") << "<b 0xc0ffee>" << "<b 0xc0ffe>" << "line 17: I1 has <b> without 0x";
        QTest::newRow("malformed later signature") << "I1   = <b 0xc0ffee><r 16>" << "I1 = <c>\nI2 = <x>"
                                                   << "line 18: I2 has an unknown tag <x>";
        QTest::newRow("plain transport type") << "H4   = 600-700" << "H4   = 4" << "";
    }

    void refusesValuesTheWireCannotCarry()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, error);
        // Every refusal here comes from parseEngineConfig, including those for signatures and
        // padding, so fromConfig is never reached.
        const std::string text = replaced(velmora::engine::test::sampleConfig(), from.toStdString(), to.toStdString());
        std::string message;
        const auto config = parseEngineConfig(text, message);
        if (error.isEmpty()) {
            // A value that only differs from the plain types is no ambiguity.
            QVERIFY2(config, message.c_str());
            return;
        }
        QVERIFY(!config);
        QVERIFY2(message.find(error.toStdString()) != std::string::npos, message.c_str());
    }
};

QTEST_GUILESS_MAIN(ObfuscationSettingsTest)
#include "obfuscation_settings_test.moc"
