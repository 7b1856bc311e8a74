/*
 * Checks the dns helpers that read and build DNS wire messages: reading names with compression
 * pointers, the question name of a query, the A record addresses of a response, building a query,
 * a name error answer and the transaction id. Messages are made by hand with the helpers here, or
 * from buildQuery and the shared answer builders. Single bytes are then changed or cut off to
 * reach each path that refuses a message.
 */
#include "routing/dns_message.h"
#include "support/dns_test_messages.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// A zeroed header followed by the bytes, so names start at offset 12.
QByteArray afterHeader(const QByteArray& bytes)
{
    return QByteArray(12, '\0') + bytes;
}

// Writes count one-letter labels plus the terminator, 2 * count + 1 bytes; 63 labels take 127
// bytes, so reading from 12 ends at 139.
QByteArray labels(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out.append("\x01x", 2);
    return out.append('\0');
}

// Name "a" at 12, then pointers that each point at the one before; returns the message
// and the offset of the last pointer, from which `count` pointers must be followed.
QByteArray pointerChain(int count, int* start)
{
    // With count 2, a sits at 12 to 14, a pointer at 15 leads back to 12 and one at 17 back to 15,
    // so start is 17.
    QByteArray message = afterHeader(QByteArray("\x01" "a\x00", 3));
    int previous = 12;
    for (int i = 0; i < count; ++i) {
        const int here = int(message.size());
        // 0xC0 marks a pointer; the offset's bits above the low eight go into the first byte's low
        // bits and the rest into the second byte.
        message.append(char(0xC0 | (previous >> 8))).append(char(previous & 0xFF));
        previous = here;
    }
    *start = previous;
    return message;
}

// Takes the message by value, so a row can change one byte of a shared message without touching
// the others.
QByteArray setByte(QByteArray message, int index, char value)
{
    message[index] = value;
    return message;
}

}

class DnsMessageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readName_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("next");

        // next is the offset just past the terminating zero: 12 + 17 = 29.
        QTest::newRow("plain") << afterHeader(QByteArray("\x03www\x07" "example\x03" "com\x00", 17)) << 12 << true
                               << "www.example.com" << 29;
        QTest::newRow("lower-cased") << afterHeader(QByteArray("\x03WwW\x00", 5)) << 12 << true << "www" << 17;
        QTest::newRow("root") << afterHeader(QByteArray("\x00", 1)) << 12 << true << "" << 13;
        // The name starts at 17; after www the pointer at 21 jumps back to abc at 12, and next is
        // 23, just past the pointer, not past abc.
        QTest::newRow("pointer back, next after pointer")
            << afterHeader(QByteArray("\x03" "abc\x00\x03www\xC0\x0C", 11)) << 17 << true << "www.abc" << 23;
        // A pointer must lead strictly backward: one at 12 pointing to 12 and one pointing forward
        // to 14 are both refused, even though byte 14 holds a valid root.
        QTest::newRow("pointer to itself") << afterHeader(QByteArray("\xC0\x0C", 2)) << 12 << false << "" << 0;
        QTest::newRow("pointer forward") << afterHeader(QByteArray("\xC0\x0E\x00", 3)) << 12 << false << "" << 0;
        // The pointer at 14 leads back to 12, which is backward, but reading from 12 comes to the
        // same pointer again, and the name is refused.
        QTest::newRow("pointer loop") << afterHeader(QByteArray("\x01" "a\xC0\x0C", 4)) << 12 << false << "" << 0;
        QTest::newRow("truncated pointer") << afterHeader(QByteArray("\x01" "a\xC0", 3)) << 12 << false << "" << 0;
        // 63 labels are read and 64 refused, although the 64-label name is still only 129 bytes
        // long.
        QTest::newRow("63 labels") << afterHeader(labels(63)) << 12 << true
                                   << QStringList(63, QStringLiteral("x")).join('.') << 12 + 127;
        QTest::newRow("64 labels") << afterHeader(labels(64)) << 12 << false << "" << 0;
        // Label lengths run from 0 to 63; 64 and 191 carry the top bits 01 and 10, which are
        // neither a length nor a pointer, and both are refused.
        QTest::newRow("length 64") << afterHeader(QByteArray(1, char(64)) + QByteArray(64, 'a') + '\0') << 12 << false
                                   << "" << 0;
        QTest::newRow("length 191") << afterHeader(QByteArray("\xBF\x00", 2)) << 12 << false << "" << 0;
        // These reads run out of bounds: a label longer than what remains, a name with no zero
        // byte, an offset equal to the size, and a negative offset; all are refused.
        QTest::newRow("label past the end") << afterHeader(QByteArray("\x05" "ab", 3)) << 12 << false << "" << 0;
        QTest::newRow("no terminator") << afterHeader(QByteArray("\x02" "ab", 3)) << 12 << false << "" << 0;
        QTest::newRow("offset past the end") << afterHeader(QByteArray("\x00", 1)) << 13 << false << "" << 0;
        QTest::newRow("negative offset") << afterHeader(QByteArray("\x00", 1)) << -1 << false << "" << 0;
        // 16 pointers in a row are followed and 17 refused; with 16 the last pointer sits at 45,
        // and next is 47 because it counts from where reading began.
        int start = 0;
        QByteArray chain = pointerChain(16, &start);
        QTest::newRow("16 pointers") << chain << start << true << "a" << start + 2;
        chain = pointerChain(17, &start);
        QTest::newRow("17 pointers") << chain << start << false << "" << 0;
    }

    void readName()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, offset);
        QFETCH(bool, readable);
        QFETCH(QString, name);
        QFETCH(int, next);
        const auto result = dns::readName(message, offset);
        QCOMPARE(result.has_value(), readable);
        if (readable) {
            QCOMPARE(result->name, name);
            QCOMPARE(result->next, next);
        }
    }

    void readQuestionName_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("name"); // empty: unreadable

        // The name is read back lower-cased.
        const QByteArray query = dns::buildQuery(7, QStringLiteral("Play.Game.TEST"));
        QTest::newRow("query") << query << "play.game.test";
        QTest::newRow("shorter than a header") << query.left(11) << "";
        // Setting byte 2 to 0x09 keeps the recursion bit and puts 1 in the opcode field, and such
        // a query is refused.
        QTest::newRow("opcode 1") << setByte(query, 2, 0x09) << "";
        // Byte 5 is the low byte of the question count, so zeroing it leaves no question.
        QTest::newRow("no question") << setByte(query, 5, 0) << "";
        // Sixteen bytes hold the header and only part of the first label.
        QTest::newRow("name cut off") << query.left(16) << "";
    }

    void readQuestionName()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, name);
        QCOMPARE(dns::readQuestionName(message).value_or(QString()), name);
    }

    void readAnswerAddresses_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("addresses");

        const QByteArray query = dns::buildQuery(0x4242, QStringLiteral("play.game.test"));
        const QByteArray edge = encodeDnsName(QStringLiteral("edge.cdn.test"));
        // The alias record comes first, and the two addresses behind it are returned in record
        // order.
        const QByteArray chain = dnsAnswer(query, {cnameRecord(QStringLiteral("edge.cdn.test")),
                                                   aRecord(QStringLiteral("203.0.113.5"), edge),
                                                   aRecord(QStringLiteral("203.0.113.6"), edge)});
        QTest::newRow("alias then two addresses") << chain << QStringList{"203.0.113.5", "203.0.113.6"};
        QTest::newRow("duplicates dropped, order kept")
            << dnsAnswer(query, {aRecord("9.9.9.9"), aRecord("1.2.3.4"), aRecord("9.9.9.9")})
            << QStringList{"9.9.9.9", "1.2.3.4"};
        // Setting byte 2 to 0x01 clears the response bit, so even a full answer section gives
        // nothing.
        QTest::newRow("not a response") << setByte(chain, 2, 0x01) << QStringList{};
        // The last argument is the response code; 3, a name error, empties the result.
        QTest::newRow("name error") << dnsAnswer(query, {aRecord("1.2.3.4")}, 3) << QStringList{};
        QTest::newRow("no answers") << dnsAnswer(query, {}) << QStringList{};
        // Chopping two bytes cuts off the second A record's data; the addresses read before the
        // break are kept.
        QTest::newRow("second record cut off")
            << dnsAnswer(query, {aRecord("1.2.3.4"), aRecord("5.6.7.8")}).chopped(2) << QStringList{"1.2.3.4"};
        // The record with six bytes of data is skipped and reading goes on with the next; its
        // owner name is a pointer to the question name at 12.
        QTest::newRow("A record of the wrong length skipped")
            << dnsAnswer(query, {{QByteArray("\xC0\x0C", 2), 1, QByteArray(6, '\1')}, aRecord("5.6.7.8")})
            << QStringList{"5.6.7.8"};
        QTest::newRow("AAAA ignored")
            << dnsAnswer(query, {{QByteArray("\xC0\x0C", 2), 28, QByteArray(16, '\1')}}) << QStringList{};
        // Bytes 6 and 7 are the answer count; set to 65535 with one record present, reading stops
        // at the end of the message and keeps what it found.
        QByteArray huge = dnsAnswer(query, {aRecord("1.2.3.4")});
        huge[6] = char(0xFF);
        huge[7] = char(0xFF);
        QTest::newRow("answer count beyond the records") << huge << QStringList{"1.2.3.4"};
        QByteArray manyQuestions = dnsAnswer(query, {aRecord("1.2.3.4")});
        // Byte 4 is the high byte of the question count; 0xFF01 questions cannot all be stepped
        // over, and no address is returned.
        manyQuestions[4] = char(0xFF);
        QTest::newRow("question count beyond the message") << manyQuestions << QStringList{};
        QTest::newRow("header only") << chain.left(12) << QStringList{};
    }

    void readAnswerAddresses()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, addresses);
        QCOMPARE(dns::readAnswerAddresses(message), addresses);
    }

    void buildQueryWritesARecursiveAQuestion()
    {
        // The first literal is the twelve-byte header and the second the encoded name with the
        // question's type and class; the name with a trailing dot must give the same bytes.
        const QByteArray expected = QByteArray::fromHex("123401000001000000000000" "02616201630000010001");
        QCOMPARE(dns::buildQuery(0x1234, QStringLiteral("ab.c")), expected);
        QCOMPARE(dns::buildQuery(0x1234, QStringLiteral("ab.c.")), expected);
        // A 64-character label cannot be encoded, and the result is an empty array.
        QVERIFY(dns::buildQuery(1, QString(64, QLatin1Char('a')) + QStringLiteral(".test")).isEmpty());
    }

    void nameErrorAnswerKeepsTheQuery()
    {
        const QByteArray query = dns::buildQuery(0xBEEF, QStringLiteral("x.invalid"));
        // The answer keeps the query's size, id and every byte from offset 4; only the flag bytes
        // become 0x81 and 0x83, which set the response bit and response code 3.
        const QByteArray answer = dns::nameErrorAnswer(query);
        QCOMPARE(answer.size(), query.size());
        QCOMPARE(quint8(answer[2]), quint8(0x81));
        QCOMPARE(quint8(answer[3]), quint8(0x83));
        QCOMPARE(answer.left(2), query.left(2));
        QCOMPARE(answer.mid(4), query.mid(4));
    }

    void transactionIdNeedsTwoBytes()
    {
        // One byte is too short for an id; two bytes are read big-endian, so 12 34 gives 0x1234.
        QVERIFY(!dns::transactionId(QByteArray("\x12", 1)));
        QCOMPARE(dns::transactionId(QByteArray("\x12\x34", 2)).value(), quint16(0x1234));
    }
};

QTEST_GUILESS_MAIN(DnsMessageTest)
#include "dns_message_test.moc"
