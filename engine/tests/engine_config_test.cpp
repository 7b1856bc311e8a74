/*
 * Checks the configuration parsers against the sample file and the client's golden files. Every
 * setting of the sample must be read with its value, each single edit in a list of bad edits must
 * be refused with a message naming the cause, node files with a listen port and no peer must be
 * accepted only by parseNodeConfig, and keys must survive a hex round trip.
 */
#include "engine_config.h"
#include "sample_config.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace velmora::engine;

class EngineConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheWholeFileTheClientWrites()
    {
        std::string error;
        const auto config = parseEngineConfig(test::sampleConfig(), error);
        QVERIFY2(config, error.c_str());
        QCOMPARE(formatIpv4(config->address.address), std::string("10.66.0.2"));
        QCOMPARE(config->address.length, 24);
        QCOMPARE(config->mtu, 1280);
        QCOMPARE(config->dns, std::vector<std::string>{"127.0.0.1"});
        QCOMPARE(config->jc, 4);
        QCOMPARE(config->jmax, 70);
        QCOMPARE(config->s2, 25);
        QCOMPARE(config->headers[0].low, 100u);
        QCOMPARE(config->headers[0].high, 200u);
        // The second header is given as one value, read as a range whose two ends are equal.
        QCOMPARE(config->headers[1].low, config->headers[1].high);
        QCOMPARE(config->specialJunk[0], std::string("<b 0xc0ffee><r 16>"));
        QCOMPARE(keyToHex(config->peerPublicKey), std::string(test::samplePeerHex));
        QCOMPARE(config->endpointHost, std::string("127.0.0.1"));
        QCOMPARE(config->endpointPort, uint16_t(40001));
        QCOMPARE(config->persistentKeepalive, 25);
        QCOMPARE(config->allowed.size(), size_t(3));
        // A protocol-bound entry keeps its "udp:" binding in its text; the plain entry after it
        // has none.
        QCOMPARE(config->allowed[1].text(), std::string("udp:5.6.7.0/24"));
        QCOMPARE(config->allowed[2].text(), std::string("9.9.9.9/32"));
    }

    // What the client renders must be what the engine reads.
    void readsTheClientsGoldenFiles_data()
    {
        QTest::addColumn<QString>("name");
        const QDir golden(qEnvironmentVariable("VELMORA_SOURCE_DIR") + "/tests/tunnel/golden");
        const QStringList files = golden.entryList({"*.conf"});
        // Fails in the data function when no golden file is found, for instance with
        // VELMORA_SOURCE_DIR unset, rather than running no rows and passing.
        QVERIFY(!files.isEmpty());
        for (const QString& file : files)
            QTest::newRow(qPrintable(file)) << golden.filePath(file);
    }

    void readsTheClientsGoldenFiles()
    {
        QFETCH(QString, name);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::string error;
        const auto config = parseEngineConfig(file.readAll().toStdString(), error);
        QVERIFY2(config, error.c_str());
        QVERIFY(!config->allowed.empty());
    }

    void refusesMalformedFiles_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("error");
        // The numbers in the expected messages count lines of the sample: 2 PrivateKey, 3 Address,
        // 5 MTU, 6 Jc, 11 S3, 13 H1, 21 Endpoint, 22 AllowedIPs; checks made over the whole file,
        // such as Jmin over Jmax or a missing key, are matched without one.
        QTest::newRow("short key") << "PrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=" << "PrivateKey = yAtr8GD+uNASdv71wrg1cpVHb+qg5lOSImRQiS7cOb="
                                   << "line 2: PrivateKey is not a 32-byte base64 key";
        QTest::newRow("address") << "10.66.0.2/24" << "10.66.0.300/24" << "line 3: Address \"10.66.0.300/24\"";
        QTest::newRow("prefix") << "10.66.0.2/24" << "10.66.0.2/33" << "line 3: Address";
        QTest::newRow("mtu") << "MTU        = 1280" << "MTU        = 12x" << "line 5: MTU must be a whole number from 576 to 65535";
        QTest::newRow("small mtu") << "MTU        = 1280" << "MTU        = 100" << "line 5: MTU";
        QTest::newRow("header range") << "H1   = 100-200" << "H1   = 200-100" << "line 13: H1 must be a number or a range";
        QTest::newRow("jmin over jmax") << "Jmin = 40" << "Jmin = 90" << "Jmin is larger than Jmax";
        QTest::newRow("endpoint") << "127.0.0.1:40001" << "127.0.0.1" << "line 21: Endpoint must be host:port";
        QTest::newRow("allowed") << "9.9.9.9/32" << "9.9.9/32" << "line 22: AllowedIPs entry \"9.9.9/32\"";
        QTest::newRow("unknown key") << "Jc   = 4" << "Jx   = 4" << "line 6: unknown setting \"jx\" in [Interface]";
        // S3 becomes a second S2; setting names in these messages appear in lower case.
        QTest::newRow("twice") << "S3   = 0" << "S2   = 0" << "line 11: s2 is given twice";
        QTest::newRow("no equals") << "S3   = 0" << "S3 0" << "line 11: expected \"Key = value\"";
        // A PostUp command makes the whole file fail, not just that setting.
        QTest::newRow("commands") << "S3   = 0" << "PostUp = rm -rf /" << "not run by this engine";
        QTest::newRow("second peer") << "PersistentKeepalive = 25" << "[Peer]" << "a second [Peer] section";
        QTest::newRow("missing key") << "PublicKey  = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=" << "" << "PublicKey is missing";
        // With the [Peer] header commented out, the peer's settings fall under [Interface] and the
        // first, PublicKey, is unknown there.
        QTest::newRow("no peer") << "[Peer]" << "# no peer" << "line 20: unknown setting \"publickey\" in [Interface]";
    }

    void refusesMalformedFiles()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, error);
        std::string text = test::sampleConfig();
        // Only the first occurrence of `from` is replaced; a row whose text is not in the sample
        // fails here instead of testing nothing.
        const size_t at = text.find(from.toStdString());
        QVERIFY(at != std::string::npos);
        text.replace(at, size_t(from.size()), to.toStdString());
        std::string message;
        QVERIFY(!parseEngineConfig(text, message));
        QVERIFY2(message.find(error.toStdString()) != std::string::npos, message.c_str());
    }

    void refusesAFileWithoutSections()
    {
        std::string error;
        QVERIFY(!parseEngineConfig("", error));
        // An empty text fails on the missing section, with no line in the message.
        QCOMPARE(error, std::string("no [Interface] section"));
    }

    // A node's file: [Interface] with a port to listen on, no peer.
    void readsNodeFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString head = "[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\nAddress = 10.66.0.1/16\n";
        QTest::newRow("listening node") << head + "ListenPort = 51820\nJc = 4\n" << "";
        QTest::newRow("no port") << head << "ListenPort is missing";
        // A ListenPort of 0 is reported the same as no ListenPort at all.
        QTest::newRow("port 0") << head + "ListenPort = 0\n" << "ListenPort is missing";
        QTest::newRow("a peer") << head + "ListenPort = 51820\n[Peer]\n" << "line 5: a node's file has no [Peer] section";
    }

    void readsNodeFiles()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        std::string message;
        const auto config = parseNodeConfig(text.toStdString(), message);
        QCOMPARE(bool(config), error.isEmpty());
        if (config)
            QCOMPARE(config->listenPort, std::optional<int>(51820));
        else
            QVERIFY2(message.find(error.toStdString()) != std::string::npos, message.c_str());
        // A node's text, sound or not, is always refused by the client's parser.
        QVERIFY(!parseEngineConfig(text.toStdString(), message)); // never a client's file
    }

    void keysRoundTripThroughHex()
    {
        const auto key = decodeKey("xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=");
        QVERIFY(key);
        QCOMPARE(keyFromHex(keyToHex(*key)), key);
        // Hex of a decoded key decodes to the same key; 62 hex digits are too short and 64 ending
        // in "zz" are not hex.
        QVERIFY(!keyFromHex(std::string(test::samplePeerHex).substr(2)));
        QVERIFY(!keyFromHex(std::string(62, '0') + "zz"));
    }
};

QTEST_GUILESS_MAIN(EngineConfigTest)
#include "engine_config_test.moc"
