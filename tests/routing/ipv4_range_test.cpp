/*
 * Checks the IPv4 helpers: isPublicIPv4 on dotted text, Ipv4Range::fromPrefix on CIDR text, and
 * cidrBlocks, which splits a first-to-last range into aligned CIDR blocks. parseDottedIPv4 and
 * dottedIPv4 convert between text and the range's numbers inside the checks.
 */
#include "routing/ipv4_range.h"

#include <QTest>

using namespace velmora;

class Ipv4RangeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void publicAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPublic");
        // Not public: private blocks, the 100.64/10 shared block, link-local, loopback, 0/8 and
        // every address from 224 up.
        for (const char* never : {"10.1.2.3", "100.64.0.1", "100.127.255.255", "172.16.0.1", "172.20.0.1",
                                  "172.31.255.255", "192.168.1.1", "169.254.1.1", "127.0.0.1", "0.1.2.3",
                                  "224.0.0.1", "230.1.1.1", "255.255.255.255"})
            QTest::newRow(never) << never << false;
        for (const char* pinned : {"100.128.0.1", "100.63.255.255", "172.32.0.1", "172.15.0.1", "192.169.0.1",
                                   "169.253.1.1", "203.0.113.7", "8.8.8.8", "223.255.255.255", "1.0.0.0"})
            QTest::newRow(pinned) << pinned << true;
        // Parsing is strict: no surrounding spaces, signs, hex, prefix length, empty octets,
        // octets above 255 or longer than three digits, or non-ASCII digits; text that does not
        // parse is not public.
        for (const char* notAnAddress : {"", "game.example.com", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1.2.3.-4",
                                         "1.2..4", " 8.8.8.8", "8.8.8.8 ", "8.8.8.8/32", "+8.8.8.8", "0x8.8.8.8",
                                         "8.8.8.1234", "۸.۸.۸.۸"})
            QTest::newRow(qPrintable(QStringLiteral("not an address: '%1'").arg(QString::fromUtf8(notAnAddress))))
                << QString::fromUtf8(notAnAddress) << false;
    }
    void publicAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPublic);
        QCOMPARE(isPublicIPv4(address), isPublic);
    }

    void prefixParsing_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("host") << "1.2.3.4/32" << true << "1.2.3.4" << "1.2.3.4";
        QTest::newRow("host bits cleared") << "1.2.3.77/24" << true << "1.2.3.0" << "1.2.3.255";
        QTest::newRow("everything") << "9.9.9.9/0" << true << "0.0.0.0" << "255.255.255.255";
        QTest::newRow("top of the space") << "255.255.255.255/31" << true << "255.255.255.254" << "255.255.255.255";
        // The length is required after exactly one slash and must be 0 to 32; the protocol-tagged
        // form is not accepted here.
        QTest::newRow("no slash") << "1.2.3.4" << false << "" << "";
        QTest::newRow("two slashes") << "1.2.3.4/32/1" << false << "" << "";
        QTest::newRow("length 33") << "1.2.3.4/33" << false << "" << "";
        QTest::newRow("empty length") << "1.2.3.4/" << false << "" << "";
        QTest::newRow("octet 256") << "1.2.3.256/32" << false << "" << "";
        QTest::newRow("three octets") << "1.2.3/24" << false << "" << "";
        QTest::newRow("udp form") << "udp:1.2.3.0/24" << false << "" << "";
    }
    void prefixParsing()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, parses);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const auto range = Ipv4Range::fromPrefix(prefix);
        QCOMPARE(range.has_value(), parses);
        if (range) {
            QCOMPARE(dottedIPv4(range->first), first);
            QCOMPARE(dottedIPv4(range->last), last);
        }
    }

    void cidrBlocks_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("blocks");
        QTest::newRow("whole space") << "0.0.0.0" << "255.255.255.255" << QStringList{"0.0.0.0/0"};
        QTest::newRow("one address") << "1.2.3.4" << "1.2.3.4" << QStringList{"1.2.3.4/32"};
        QTest::newRow("pair") << "1.2.3.4" << "1.2.3.5" << QStringList{"1.2.3.4/31"};
        // Blocks are the fewest aligned ones, in order: 5 is odd and gets /32, 6 starts the pair 6
        // to 7, 8 could start a block of eight but only 8 to 10 remain so it takes 8 to 9, and 10
        // is left as /32.
        QTest::newRow("unaligned") << "1.2.3.5" << "1.2.3.10"
                                   << QStringList{"1.2.3.5/32", "1.2.3.6/31", "1.2.3.8/31", "1.2.3.10/32"};
        QTest::newRow("all but zero") << "0.0.0.1" << "255.255.255.255"
                                      << QStringList{"0.0.0.1/32", "0.0.0.2/31", "0.0.0.4/30", "0.0.0.8/29",
                                                     "0.0.0.16/28", "0.0.0.32/27", "0.0.0.64/26", "0.0.0.128/25",
                                                     "0.0.1.0/24", "0.0.2.0/23", "0.0.4.0/22", "0.0.8.0/21",
                                                     "0.0.16.0/20", "0.0.32.0/19", "0.0.64.0/18", "0.0.128.0/17",
                                                     "0.1.0.0/16", "0.2.0.0/15", "0.4.0.0/14", "0.8.0.0/13",
                                                     "0.16.0.0/12", "0.32.0.0/11", "0.64.0.0/10", "0.128.0.0/9",
                                                     "1.0.0.0/8", "2.0.0.0/7", "4.0.0.0/6", "8.0.0.0/5",
                                                     "16.0.0.0/4", "32.0.0.0/3", "64.0.0.0/2", "128.0.0.0/1"};
        QTest::newRow("last address") << "255.255.255.255" << "255.255.255.255" << QStringList{"255.255.255.255/32"};
    }
    void cidrBlocks()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, blocks);
        // Rows hold only valid addresses, so the parsed optionals are dereferenced without a
        // check.
        const Ipv4Range range{*parseDottedIPv4(first), *parseDottedIPv4(last)};
        QCOMPARE(range.cidrBlocks(), blocks);
    }
};

QTEST_GUILESS_MAIN(Ipv4RangeTest)
#include "ipv4_range_test.moc"
