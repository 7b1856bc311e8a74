// The name server with the real control channel client: answers for the game's names end
// up as AllowedIPs entries on the tunnel's peer, through the engine's control protocol.
#include "routing/dns_message.h"
#include "routing/local_name_server.h"
#include "routing/upstream_relay.h"
#include "support/coro_test.h"
#include "support/dns_test_messages.h"
#include "support/fake_dns_upstream.h"
#include "support/stand_in_control_server.h"
#include "tunnel/uapi_client.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

const QString kServerKey = QStringLiteral("xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=");
const QByteArray kPeerHex = "c53201039adba14be71f886da1d8dbe9eebded08cb111b75340078999aa9f038";

StandInControlServer::Answer engineLike(const QByteArray& request)
{
    if (request.startsWith("get=1"))
        return {{"public_key=" + kPeerHex + "\nallowed_ip=10.8.0.1/32\nerrno=0\n\n"}, 0};
    return {{"errno=0\n\n"}, 0};
}

}

class NameServerControlChannelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A first query for a matching name must make the client send a get and then a set carrying
    // both answered A records as /32 entries, and call the route callback once for each of them. A
    // second identical query must reach the engine no more, and the client must be destroyed
    // together with the server.
    void answeredAddressesBecomePeerEntriesOnce()
    {
        StandInControlServer engine;
        engine.setScript(engineLike);
        engine.listen();
        QStringList routes;
        // The client is moved into the server when it starts, so from then on the test can only
        // watch it through the QPointer. The route callback records each prefix it is given and
        // reports success.
        auto client = std::make_unique<UapiClient>(
            kServerKey, QStringLiteral("5.6.7.8:51820"), [](const QString&) {},
            [&routes](QString prefix) -> QCoro::Task<TunnelRouteOutcome> {
                routes.append(prefix);
                co_return TunnelRouteOutcome{true, QString()};
            },
            UapiClient::Options{QStringLiteral("velmora"), engine.path(), 1000ms});
        QPointer<UapiClient> watch(client.get());

        FakeDnsUpstream upstream([](const QByteArray& query) -> std::optional<QByteArray> {
            return dnsAnswer(query, {aRecord("203.0.113.5"), aRecord("203.0.113.6")});
        });
        NameServerOptions options;
        options.listenPort = freeUdpPort();
        options.upstreamPort = upstream.port();
        auto server = LocalNameServer::start(false, {"*.game.test"}, {}, std::move(client), "127.0.0.1", options);
        QVERIFY(server);

        const auto ask = [&](quint16 id, const QString& name, const QString& to) {
            // value_or(std::nullopt) merges the two optionals, the outer one from runTask and the
            // inner one from the relay. A falsy result therefore means either that the task did
            // not finish or that no answer came.
            return runTask(relayToUpstream(dns::buildQuery(id, name), QHostAddress(to), options.listenPort, 2s)).value_or(std::nullopt);
        };
        QVERIFY(ask(1, "eu.game.test", "127.0.0.1"));
        QCOMPARE(engine.requests().size(), 2);
        QCOMPARE(engine.requests()[1], QByteArray("set=1\npublic_key=" + kPeerHex
                                                  + "\nallowed_ip=203.0.113.5/32\nallowed_ip=203.0.113.6/32\n\n"));
        // The route callback runs once per new prefix, in the order the answer lists them.
        QCOMPARE(routes, QStringList({"203.0.113.5/32", "203.0.113.6/32"}));

        // Already open: relayed without another request to the engine.
        QVERIFY(ask(2, "eu.game.test", "127.0.0.1"));
        QCOMPARE(engine.requests().size(), 2);

        // The client lives exactly as long as the server.
        QVERIFY(watch);
        // Destroying the server must clear the QPointer, which proves the server owned the client.
        server.reset();
        QVERIFY(!watch);
    }
};

QTEST_GUILESS_MAIN(NameServerControlChannelTest)
#include "name_server_control_channel_test.moc"
