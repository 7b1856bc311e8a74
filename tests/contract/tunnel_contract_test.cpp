// Leases and console addresses through TunnelApi against the development backend, with key
// pairs and connection ids made as the connection makes them.
#include "api/api_error.h"
#include "api/tunnel_api.h"
#include "api/tunnel_keys.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QTest>

using namespace velmora;

namespace {
// Builds a request for a fixed game and node with a fresh connection id on every call, so repeated
// leases never share one. A nullopt via means a direct lease with no relay.
LeaseRequest leaseRequest(const TunnelKeyPair& keys, std::optional<QString> via = std::nullopt)
{
    LeaseRequest request;
    request.publicKey = keys.publicKey;
    request.gameId = QStringLiteral("skyreach-arena");
    request.connectionId = newConnectionId();
    request.nodeId = QStringLiteral("de-fra");
    request.viaNodeId = std::move(via);
    return request;
}

bool insideConsoleNetwork(const QString& address)
{
    return QHostAddress(address).isInSubnet(QHostAddress(QStringLiteral("10.66.0.0")), 16);
}
}

class TunnelContractTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DevServerFixture> m_server;
    std::unique_ptr<TunnelApi> m_tunnel;

    // Makes a key pair and asks for a lease. If either step fails, it returns a default
    // TunnelLease whose empty id the calling test checks.
    TunnelLease lease(std::optional<QString> via = std::nullopt)
    {
        const auto keys = test::runTask(generateKeyPair());
        if (!keys)
            return {};
        return test::runTask(m_tunnel->requestLease(leaseRequest(*keys, std::move(via)))).value_or(TunnelLease{});
    }

    // Sums the dev server's request counters for every route key ending in /release, whatever
    // lease each call named. For example, two such keys holding 1 and 2 give 3.
    int releases()
    {
        int count = 0;
        const QJsonObject counts = m_server->get(QStringLiteral("/__dev/requests")).json.value("counts").toObject();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.key().endsWith(QStringLiteral("/release")))
                count += it.value().toInt();
        return count;
    }

private Q_SLOTS:
    // Runs before each test: a fresh backend and login keep leases, console addresses and request
    // counters from leaking between tests.
    void init()
    {
        m_server = std::make_unique<test::DevServerFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        const QString token = m_server->login(QStringLiteral("9121234567"));
        QVERIFY(!token.isEmpty());
        m_tunnel = std::make_unique<TunnelApi>(token, m_server->baseUrl());
    }
    // The client is dropped before the server it points at.
    void cleanup()
    {
        m_tunnel.reset();
        m_server.reset();
    }

    // An empty string stands for a direct lease; the test turns it into nullopt.
    void leaseCarriesWhatTheTunnelNeeds_data()
    {
        QTest::addColumn<QString>("via"); // empty: no relay
        QTest::newRow("direct") << QString();
        QTest::newRow("through a relay") << QStringLiteral("ir-thr");
    }
    void leaseCarriesWhatTheTunnelNeeds()
    {
        QFETCH(QString, via);
        const TunnelLease granted = lease(via.isEmpty() ? std::nullopt : std::optional<QString>(via));
        QVERIFY(!granted.id.isEmpty());
        // The endpoint is the node's UDP echo endpoint on loopback.
        const QStringList endpoint = granted.endpoint.split(QLatin1Char(':'));
        QCOMPARE(endpoint.size(), 2);
        QCOMPARE(endpoint[0], QStringLiteral("127.0.0.1"));
        QVERIFY(endpoint[1].toInt() > 0);
        // The server's public key is base64 that decodes to exactly 32 bytes.
        QCOMPARE(QByteArray::fromBase64(granted.serverPublicKey.toLatin1()).size(), 32);
        // The tunnel address carries a prefix as address/length; only the address half must parse.
        const QStringList address = granted.address.split(QLatin1Char('/'));
        QCOMPARE(address.size(), 2);
        QVERIFY(!QHostAddress(address[0]).isNull());
        QVERIFY(!QHostAddress(granted.gateway).isNull());
        QVERIFY(!granted.allowedIps.isEmpty());
        QVERIFY(!granted.domains.isEmpty());
        QVERIFY(granted.renewAfterSeconds > 0);
        QVERIFY(granted.expiresAt.isValid());
        QVERIFY(granted.obfuscation.h1.low <= granted.obfuscation.h1.high);
    }

    void twoLeasesGetTwoAddresses()
    {
        const TunnelLease first = lease();
        const TunnelLease second = lease();
        QVERIFY(!first.id.isEmpty() && !second.id.isEmpty());
        QVERIFY(first.id != second.id);
        QVERIFY(first.address != second.address);
    }

    void renewThenReleaseEndsTheLease()
    {
        const TunnelLease granted = lease();
        QVERIFY(!granted.id.isEmpty());
        // The fixture clock is moved forward by the lease's own renewAfterSeconds before renewing.
        // The new expiry must be later than the original.
        m_server->clock.advanceSeconds(granted.renewAfterSeconds);
        const auto renewed = test::runTask(m_tunnel->renewLease(granted.id));
        QVERIFY(renewed);
        QVERIFY2(*renewed > granted.expiresAt, qPrintable(renewed->toString(Qt::ISODate)));

        // runVoidTask is truthy when the release task finished without throwing.
        QVERIFY(test::runVoidTask(m_tunnel->releaseLease(granted.id)));
        // The renewal of a released lease is refused; the live connection would come down.
        const auto refused = test::runTaskExpectingThrow<ApiError>(m_tunnel->renewLease(granted.id));
        QVERIFY(refused);
        QCOMPARE(refused->code, QStringLiteral("not_found"));
        QVERIFY(!refused->message.isEmpty());
    }

    // The backend grants a lease after the client has given up waiting for it: the client
    // already reported the call as unanswered, so the lease is released as soon as its late
    // answer arrives instead of staying held until it expires.
    void aLeaseGrantedAfterTheTimeOutIsReleased()
    {
        const QString token = m_server->login(QStringLiteral("9121234567"));
        // This client gives up after 300 ms, while the fault injected below delays the next lease
        // POST by 900 ms, once. The client times out, but the server still grants the lease.
        TunnelApi impatient(token, m_server->baseUrl(), std::chrono::milliseconds(300));
        QJsonObject slow{{"path", "/api/app/tunnel/lease"}, {"method", "POST"}, {"delayMs", 900}, {"times", 1}};
        QCOMPARE(m_server->post(QStringLiteral("/__dev/faults"), slow).status, 200);
        const auto keys = test::runTask(generateKeyPair());
        QVERIFY(keys);

        // A call that timed out is reported with the network_unreachable code.
        const auto error = test::runTaskExpectingThrow<ApiError>(impatient.requestLease(leaseRequest(*keys)));
        QVERIFY(error);
        QCOMPARE(error->code, QStringLiteral("network_unreachable"));
        // The test polls for up to 5 s until exactly one release call has reached the server. It
        // then checks that no lease is still active; toInt(-1) makes a missing key fail instead of
        // reading as 0.
        QVERIFY(test::waitUntil([&] { return releases() == 1; }, std::chrono::seconds(5)));
        QCOMPARE(m_server->get(QStringLiteral("/__dev/state")).json.value("activeLeases").toInt(-1), 0);
    }

    void malformedPublicKeyIsRefusedForThatField()
    {
        // A key pair with only a public key set, too short to be a valid key.
        TunnelKeyPair keys;
        keys.publicKey = QStringLiteral("c2hvcnQ="); // "short"
        const auto refused = test::runTaskExpectingThrow<ApiError>(m_tunnel->requestLease(leaseRequest(keys)));
        QVERIFY(refused);
        QCOMPARE(refused->status, std::optional<int>(400));
        QVERIFY(refused->fields.contains(QStringLiteral("publicKey")));
    }

    void consoleAddressInsideTheTunnelNetwork()
    {
        const TunnelLease granted = lease();
        const auto allocation = test::runTask(m_tunnel->requestConsoleAllocation(granted.id, std::nullopt));
        QVERIFY(allocation);
        QVERIFY2(insideConsoleNetwork(allocation->address), qPrintable(allocation->text()));
        QCOMPARE(allocation->prefixLength, 16);
        QCOMPARE(allocation->gateway, QStringLiteral("10.66.0.1"));
        QCOMPARE(allocation->dns, QStringLiteral("10.66.0.1"));
        QVERIFY(allocation->address != allocation->gateway);

        // Asked again without a preference, the lease keeps its address.
        const auto again = test::runTask(m_tunnel->requestConsoleAllocation(granted.id, std::nullopt));
        QVERIFY(again);
        QCOMPARE(again->address, allocation->address);
    }

    void preferredConsoleAddressHonouredWhenFree()
    {
        const TunnelLease mine = lease();
        // A free preferred address is granted exactly as asked.
        const auto preferred = test::runTask(m_tunnel->requestConsoleAllocation(mine.id, QStringLiteral("10.66.7.20")));
        QVERIFY(preferred);
        QCOMPARE(preferred->address, QStringLiteral("10.66.7.20"));

        // Held by another account: that account gets another address.
        const QString otherToken = m_server->login(QStringLiteral("9350001122"));
        QVERIFY(!otherToken.isEmpty());
        TunnelApi other(otherToken, m_server->baseUrl());
        const auto keys = test::runTask(generateKeyPair());
        QVERIFY(keys);
        const auto otherLease = test::runTask(other.requestLease(leaseRequest(*keys)));
        QVERIFY(otherLease);
        // The same preferred address asked for by a second account is already held. That account
        // gets some other address inside the console network instead.
        const auto taken = test::runTask(other.requestConsoleAllocation(otherLease->id, QStringLiteral("10.66.7.20")));
        QVERIFY(taken);
        QVERIFY(taken->address != QStringLiteral("10.66.7.20"));
        QVERIFY(insideConsoleNetwork(taken->address));

        // Released by its holder, it is free again.
        QVERIFY(test::runVoidTask(m_tunnel->releaseConsoleAllocation(mine.id)));
        const auto freed = test::runTask(other.requestConsoleAllocation(otherLease->id, QStringLiteral("10.66.7.20")));
        QVERIFY(freed);
        QCOMPARE(freed->address, QStringLiteral("10.66.7.20"));
    }

    void consoleAddressOfAnotherAccountsLeaseIsRefused()
    {
        const TunnelLease mine = lease();
        const QString otherToken = m_server->login(QStringLiteral("9350001122"));
        TunnelApi other(otherToken, m_server->baseUrl());
        // The lease id exists but belongs to the first account; the other account is answered
        // not_found.
        const auto refused = test::runTaskExpectingThrow<ApiError>(other.requestConsoleAllocation(mine.id, std::nullopt));
        QVERIFY(refused);
        QCOMPARE(refused->code, QStringLiteral("not_found"));
    }

    void consoleAddressWithoutALeaseIsRefusedBeforeAnyCall()
    {
        // With no lease id, the client refuses the request itself. The ApiError has
        // validation_failed and no HTTP status.
        const auto refused = test::runTaskExpectingThrow<ApiError>(
            m_tunnel->requestConsoleAllocation(std::nullopt, std::nullopt));
        QVERIFY(refused);
        QCOMPARE(refused->code, QStringLiteral("validation_failed"));
        QVERIFY(!refused->status);
    }
};

QTEST_GUILESS_MAIN(TunnelContractTest)
#include "tunnel_contract_test.moc"
