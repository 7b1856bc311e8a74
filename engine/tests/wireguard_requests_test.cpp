/*
 * Tests the text requests built for wireguard-go's control interface and the readers of its
 * replies. It covers the interface and peer requests made from a parsed config, the request that
 * adds entries to an existing peer, and the parsing of errno and listen_port from reply text.
 */
#include "sample_config.h"
#include "wireguard_process.h"
#include "wireguard_requests.h"

#include <QTest>

using namespace velmora::engine;

class WireguardRequestsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The peer as wireguard-go takes it: protocol entries as their plain prefix, each prefix
    // once, the relay as endpoint, the keepalive; everything replaced, nothing left over.
    void peerRequestCarriesTheFilesPeer()
    {
        std::string error;
        const auto config = parseEngineConfig(
            test::sampleConfig("vpn.example:51820", "34.1.2.0/24, udp:5.6.7.0/24, tcp:5.6.7.0/24, 9.9.9.9/32"), error);
        QVERIFY(config);
        QCOMPARE(peerRequest(*config, "127.0.0.1:40123"),
                 "set=1\npublic_key=" + std::string(test::samplePeerHex) + "\nendpoint=127.0.0.1:40123\n"
                 "persistent_keepalive_interval=25\nreplace_allowed_ips=true\n"
                 "allowed_ip=34.1.2.0/24\nallowed_ip=5.6.7.0/24\nallowed_ip=9.9.9.9/32\n\n");
        // The interface request carries the given port 0 as listen_port=0 and ends with
        // replace_peers=true before the empty line.
        QVERIFY(interfaceRequest(*config, 0).starts_with("set=1\nprivate_key=c809"));
        QVERIFY(interfaceRequest(*config, 0).ends_with("\nlisten_port=0\nreplace_peers=true\n\n"));
    }

    void addingNeverCreatesAPeer()
    {
        const Key peer = *keyFromHex(test::samplePeerHex);
        // update_only=true makes the request act only on an existing peer, and with no
        // replace_allowed_ips the entries are added; the udp: prefix is stripped here too.
        QCOMPARE(addAllowedRequest(peer, {*parseAllowedEntry("udp:8.8.4.0/24"), *parseAllowedEntry("8.8.4.4/32")}),
                 "set=1\npublic_key=" + std::string(test::samplePeerHex) + "\nupdate_only=true\n"
                 "allowed_ip=8.8.4.0/24\nallowed_ip=8.8.4.4/32\n\n");
    }

    void readsReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("port");
        QTest::newRow("get") << "private_key=00\nlisten_port=41234\npublic_key=11\nerrno=0\n\n" << 0 << 41234;
        QTest::newRow("refused") << "errno=22\n\n" << 22 << -1;
        // Without the closing empty line errno is not read and gives -1, while listen_port is
        // still found.
        QTest::newRow("cut short") << "listen_port=41234\nerrno=0\n" << -1 << 41234;
        // Both values must be all digits, so 4x and 1x give no number.
        QTest::newRow("not a number") << "listen_port=4x\nerrno=1x\n\n" << -1 << -1;
        // errno= counts only at the start of a line, not inside another key's value.
        QTest::newRow("inside a value") << "endpoint=xerrno=0\n\n" << -1 << -1;
    }

    void readsReplies()
    {
        QFETCH(QString, reply);
        QFETCH(int, error);
        QFETCH(int, port);
        QCOMPARE(replyErrno(reply.toStdString()), error);
        const auto listening = listenPortOf(reply.toStdString());
        // -1 here stands for no port found.
        QCOMPARE(listening ? int(*listening) : -1, port);
    }
};

QTEST_GUILESS_MAIN(WireguardRequestsTest)
#include "wireguard_requests_test.moc"
