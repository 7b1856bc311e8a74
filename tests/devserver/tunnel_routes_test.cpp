// Tunnel leases, their renewal and release, console addresses, and the node echo endpoints
// that a lease points at.
#include "support/dev_server_fixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

using namespace velmora::test;

namespace {
// One datagram to the endpoint; the round trip in milliseconds, or -1 when nothing came back.
// The server runs on this thread, so the wait spins the event loop.
int echoRoundTrip(const QString& endpoint, int timeoutMs = 1500)
{
    QUdpSocket socket;
    // Bound to an ephemeral loopback port, so the echo comes back to this socket.
    socket.bind(QHostAddress::LocalHost, 0);
    const QHostAddress host(endpoint.section(QLatin1Char(':'), 0, 0));
    const quint16 port = quint16(endpoint.section(QLatin1Char(':'), 1, 1).toUInt());
    QEventLoop loop;
    // The loop ends on the first incoming datagram or on the timeout, whichever comes first.
    QObject::connect(&socket, &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    // Started just before the write, so the elapsed time covers only the round trip through the
    // node.
    timer.start();
    socket.writeDatagram("velmora-ping:1", host, port);
    loop.exec();
    if (!socket.hasPendingDatagrams())
        return -1;
    const QNetworkDatagram answer = socket.receiveDatagram();
    // A reply that does not match the payload sent counts as no answer, like a timeout.
    return answer.data() == "velmora-ping:1" ? int(timer.elapsed()) : -1;
}
}

class TunnelRoutesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DevServerFixture> server;
    // Bearer token of the default account from init(); lease() uses it whenever no owner is
    // passed.
    QString token;

    // Sends a lease request that is valid apart from the arguments. It uses a key from
    // randomPublicKey() and a fixed connectionId, and adds viaNodeId only when a via node is
    // given. An empty owner means the default account's token.
    HttpResult lease(const QString& nodeId, const QString& viaId = {}, const QString& owner = {},
                     const QString& gameId = QStringLiteral("skyreach-arena"))
    {
        QJsonObject body{{QStringLiteral("publicKey"), randomPublicKey()},
                         {QStringLiteral("gameId"), gameId},
                         {QStringLiteral("connectionId"), QStringLiteral("2f1c7d3e-8a4b-4c6d-9e0f-112233445566")},
                         {QStringLiteral("nodeId"), nodeId}};
        if (!viaId.isEmpty())
            body.insert(QStringLiteral("viaNodeId"), viaId);
        return server->post(QStringLiteral("/api/app/tunnel/lease"), body, owner.isEmpty() ? token : owner);
    }
    // Moves the fixture clock 61 seconds, then logs in a second account and returns its token for
    // ownership checks.
    QString otherAccount()
    {
        server->clock.advanceSeconds(61);
        return server->login(QStringLiteral("9198765432"));
    }

private slots:
    void init()
    {
        server = std::make_unique<DevServerFixture>();
        QVERIFY2(server->start(), qPrintable(server->error()));
        token = server->login(QStringLiteral("9121234567"));
        QVERIFY(!token.isEmpty());
    }
    void cleanup() { server.reset(); }

    void leaseCarriesEverythingTheEngineNeeds()
    {
        const HttpResult granted = lease(QStringLiteral("de-fra"));
        QCOMPARE(granted.status, 200);
        const QJsonObject l = granted.json;
        QVERIFY(!l.value(QStringLiteral("id")).toString().isEmpty());
        // The endpoint must be a loopback address with a port, so echoRoundTrip can reach it.
        QVERIFY(QRegularExpression(QStringLiteral("^127\\.0\\.0\\.1:\\d+$")).match(l.value(QStringLiteral("endpoint")).toString()).hasMatch());
        // The server key must decode from base64 to exactly 32 bytes, the same length demanded of
        // the client's key.
        QCOMPARE(QByteArray::fromBase64(l.value(QStringLiteral("serverPublicKey")).toString().toLatin1()).size(), 32);
        QVERIFY(QRegularExpression(QStringLiteral("^10\\.70\\.\\d+\\.\\d+/16$")).match(l.value(QStringLiteral("address")).toString()).hasMatch());
        QCOMPARE(l.value(QStringLiteral("gateway")).toString(), QStringLiteral("10.70.0.1"));
        QVERIFY(l.value(QStringLiteral("allowedIps")).toArray().contains(QStringLiteral("198.51.100.0/28")));
        QCOMPARE(l.value(QStringLiteral("domains")).toArray().first().toString(), QStringLiteral("*.skyreach-arena.example"));
        QCOMPARE(l.value(QStringLiteral("excludedIps")).toArray().first().toString(), QStringLiteral("198.51.100.14/32"));
        const QJsonObject obfuscation = l.value(QStringLiteral("obfuscation")).toObject();
        // These parameters must be JSON numbers. h1–h4 must be "number-number" ranges and i1 must
        // be a string.
        for (const QString& key : {"jc", "jmin", "jmax", "s1", "s2", "s3", "s4"})
            QVERIFY2(obfuscation.value(key).isDouble(), qPrintable(key));
        for (const QString& key : {"h1", "h2", "h3", "h4"})
            QVERIFY(QRegularExpression(QStringLiteral("^\\d+-\\d+$")).match(obfuscation.value(key).toString()).hasMatch());
        QVERIFY(obfuscation.value(QStringLiteral("i1")).isString());
        // The client should renew after 120 seconds; renewAndRelease advances the clock by exactly
        // that amount.
        QCOMPARE(l.value(QStringLiteral("renewAfterSeconds")).toInt(), 120);
        QVERIFY(QDateTime::fromString(l.value(QStringLiteral("expiresAt")).toString(), Qt::ISODateWithMs) > server->clock.now);
        QCOMPARE(l.value(QStringLiteral("mtu")).toInt(), 1380);

        // The gateway ping travels as a datagram to the endpoint and comes back after the node's delay.
        const int roundTrip = echoRoundTrip(l.value(QStringLiteral("endpoint")).toString());
        // Requires at least 40 ms, so an echo that skipped the node's delay would fail.
        QVERIFY2(roundTrip >= 40, qPrintable(QString::number(roundTrip)));
    }

    void twoLeasesGetDifferentAddresses()
    {
        const QString first = lease(QStringLiteral("de-fra")).json.value(QStringLiteral("address")).toString();
        const QString second = lease(QStringLiteral("de-fra")).json.value(QStringLiteral("address")).toString();
        QVERIFY(!first.isEmpty());
        // Two leases from one account on one node still get distinct tunnel addresses. The
        // non-empty check keeps two failed leases from passing by accident.
        QVERIFY(first != second);
    }

    void protocolRoutesOnlyWhenTheGameHasThem()
    {
        const QJsonObject plain = lease(QStringLiteral("de-fra")).json;
        // A game without protocol-specific routes omits the udpAllowedIps key entirely rather than
        // sending an empty list.
        QVERIFY(!plain.contains(QStringLiteral("udpAllowedIps")));
        // The second game has separate UDP and TCP ranges, which come back as separate lists.
        const QJsonObject split = lease(QStringLiteral("de-fra"), {}, {}, QStringLiteral("neon-drift")).json;
        QCOMPARE(split.value(QStringLiteral("udpAllowedIps")).toArray().first().toString(), QStringLiteral("198.51.100.32/28"));
        QCOMPARE(split.value(QStringLiteral("tcpAllowedIps")).toArray().first().toString(), QStringLiteral("198.51.100.40/29"));
    }

    void publicKeyMustBe32BytesOfBase64_data()
    {
        QTest::addColumn<QJsonValue>("key");
        QTest::newRow("not base64") << QJsonValue(QStringLiteral("this is not a key at all, not even close!!!!"));
        // Valid base64 of 31 or 33 bytes is refused, so the decoded length must be exactly 32.
        QTest::newRow("31 bytes") << QJsonValue(QString::fromLatin1(QByteArray(31, 'k').toBase64()));
        QTest::newRow("33 bytes") << QJsonValue(QString::fromLatin1(QByteArray(33, 'k').toBase64()));
        // 32 bytes encode to 44 base64 characters ending in one "="; dropping that last character
        // leaves 43, which is refused, so padding is required.
        QTest::newRow("no padding") << QJsonValue(QString::fromLatin1(QByteArray(32, 'k').toBase64()).chopped(1));
        QTest::newRow("a number") << QJsonValue(42);
        QTest::newRow("missing") << QJsonValue();
    }
    void publicKeyMustBe32BytesOfBase64()
    {
        QFETCH(QJsonValue, key);
        // Every other field is filled in so that only the publicKey field can fail.
        QJsonObject body{{QStringLiteral("gameId"), QStringLiteral("skyreach-arena")},
                         {QStringLiteral("connectionId"), QStringLiteral("c")},
                         {QStringLiteral("nodeId"), QStringLiteral("de-fra")}};
        if (!key.isUndefined())
            body.insert(QStringLiteral("publicKey"), key);
        const HttpResult result = server->post(QStringLiteral("/api/app/tunnel/lease"), body, token);
        QCOMPARE(result.status, 400);
        QCOMPARE(result.code(), QStringLiteral("validation_failed"));
        QVERIFY(!result.field(QStringLiteral("publicKey")).isEmpty());
    }

    void leaseRequestsThatAreRefused_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // Node roles are enforced. An entry node cannot be the exit, and an exit node cannot be
        // the via hop; both are validation errors.
        QTest::newRow("unknown node") << "xx-nowhere" << "" << "skyreach-arena" << 400 << "validation_failed";
        QTest::newRow("entry node as exit") << "ir-thr" << "" << "skyreach-arena" << 400 << "validation_failed";
        QTest::newRow("exit node as via") << "de-fra" << "tr-ist" << "skyreach-arena" << 400 << "validation_failed";
        // Each refusal has its own status and code, so a client can tell a full node (503) from a
        // missing game (404) or a disabled one (409).
        QTest::newRow("full node") << "fi-hel" << "" << "skyreach-arena" << 503 << "node_full";
        QTest::newRow("unknown game") << "de-fra" << "" << "no-such-game" << 404 << "not_found";
        QTest::newRow("disabled game") << "de-fra" << "" << "orbital-strike" << 409 << "game_disabled";
    }
    void leaseRequestsThatAreRefused()
    {
        QFETCH(QString, node);
        QFETCH(QString, via);
        QFETCH(QString, game);
        QFETCH(int, status);
        QFETCH(QString, code);
        const HttpResult result = lease(node, via, {}, game);
        QCOMPARE(result.status, status);
        QCOMPARE(result.code(), code);
    }

    void accountStateDecidesTheLease_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::newRow("suspended") << "9350000002" << "account_suspended";
        QTest::newRow("subscription ended") << "9010000003" << "subscription_expired";
    }
    void accountStateDecidesTheLease()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        // These accounts log in without the clock being moved; the lease is refused with 403 and a
        // code naming the account state.
        const HttpResult result = lease(QStringLiteral("de-fra"), {}, server->login(phone));
        QCOMPARE(result.status, 403);
        QCOMPARE(result.code(), code);
    }

    void renewAndRelease()
    {
        // A relayed lease, exit tr-ist entered through ir-thr, renews and releases the same way as
        // a direct one.
        const QJsonObject l = lease(QStringLiteral("tr-ist"), QStringLiteral("ir-thr")).json;
        const QString id = l.value(QStringLiteral("id")).toString();
        server->clock.advanceSeconds(120);
        const HttpResult renewed = server->post(QStringLiteral("/api/app/tunnel/") + id + QStringLiteral("/renew"), {}, token);
        QCOMPARE(renewed.status, 200);
        const QDateTime expires = QDateTime::fromString(renewed.json.value(QStringLiteral("expiresAt")).toString(), Qt::ISODateWithMs);
        // A renewal sets the expiry 360 seconds after the time of renewal. For a lease renewed at
        // 120 s, it ends at 480 s from when it was granted.
        QCOMPARE(expires, server->clock.now.addSecs(360));

        const QString stranger = otherAccount();
        // A stranger gets not_found for both renew and release, and their release does not remove
        // the lease: the owner's release that follows still succeeds.
        QCOMPARE(server->post(QStringLiteral("/api/app/tunnel/") + id + QStringLiteral("/renew"), {}, stranger).code(),
                 QStringLiteral("not_found"));
        QCOMPARE(server->post(QStringLiteral("/api/app/tunnel/") + id + QStringLiteral("/release"), {}, stranger).code(),
                 QStringLiteral("not_found"));

        QCOMPARE(server->post(QStringLiteral("/api/app/tunnel/") + id + QStringLiteral("/release"), {}, token).status, 200);
        // After release the lease is gone, so renewing it answers 404 like an unknown id.
        const HttpResult gone = server->post(QStringLiteral("/api/app/tunnel/") + id + QStringLiteral("/renew"), {}, token);
        QCOMPARE(gone.status, 404);
        QCOMPARE(gone.code(), QStringLiteral("not_found"));
    }

    void leaseNotRenewedInTimeExpires()
    {
        const QString id = lease(QStringLiteral("de-fra")).json.value(QStringLiteral("id")).toString();
        // 361 seconds is one second past the 360-second window, and the lease can no longer be
        // renewed.
        server->clock.advanceSeconds(361);
        QCOMPARE(server->post(QStringLiteral("/api/app/tunnel/") + id + QStringLiteral("/renew"), {}, token).code(),
                 QStringLiteral("not_found"));
    }

    void consoleAllocationHonoursAFreePreferredAddress()
    {
        const QString id = lease(QStringLiteral("de-fra")).json.value(QStringLiteral("id")).toString();
        const QString path = QStringLiteral("/api/app/tunnel/") + id + QStringLiteral("/console");
        const HttpResult preferred = server->post(path, {{QStringLiteral("preferred"), QStringLiteral("10.66.4.20")}}, token);
        QCOMPARE(preferred.status, 200);
        QCOMPARE(preferred.json.value(QStringLiteral("address")).toString(), QStringLiteral("10.66.4.20"));
        QCOMPARE(preferred.json.value(QStringLiteral("prefixLength")).toInt(), 16);
        QCOMPARE(preferred.json.value(QStringLiteral("gateway")).toString(), QStringLiteral("10.66.0.1"));
        QCOMPARE(preferred.json.value(QStringLiteral("dns")).toString(), QStringLiteral("10.66.0.1"));
        // Asking again without a preference keeps the lease's address.
        QCOMPARE(server->post(path, {}, token).json.value(QStringLiteral("address")).toString(), QStringLiteral("10.66.4.20"));

        // Another account cannot take it; it gets a free one.
        const QString stranger = otherAccount();
        // The second account's lease asks for the same address and gets a different free one in
        // 10.66.x.x, so a console address stays with the account that holds it.
        const QString theirs = lease(QStringLiteral("de-fra"), {}, stranger).json.value(QStringLiteral("id")).toString();
        const HttpResult other = server->post(QStringLiteral("/api/app/tunnel/") + theirs + QStringLiteral("/console"),
                                              {{QStringLiteral("preferred"), QStringLiteral("10.66.4.20")}}, stranger);
        QCOMPARE(other.status, 200);
        QVERIFY(other.json.value(QStringLiteral("address")).toString().startsWith(QStringLiteral("10.66.")));
        QVERIFY(other.json.value(QStringLiteral("address")).toString() != QStringLiteral("10.66.4.20"));

        // After the release the address is free again.
        QCOMPARE(server->post(path + QStringLiteral("/release"), {}, token).status, 200);
        QCOMPARE(server->post(QStringLiteral("/api/app/tunnel/") + theirs + QStringLiteral("/console"),
                              {{QStringLiteral("preferred"), QStringLiteral("10.66.4.20")}}, stranger)
                     .json.value(QStringLiteral("address")).toString(),
                 QStringLiteral("10.66.4.20"));
    }

    void reconnectTakesTheConsoleAddressOver()
    {
        // A reconnect whose old lease could not be released still gets the same console address.
        const QString old = lease(QStringLiteral("de-fra")).json.value(QStringLiteral("id")).toString();
        server->post(QStringLiteral("/api/app/tunnel/") + old + QStringLiteral("/console"),
                     {{QStringLiteral("preferred"), QStringLiteral("10.66.9.9")}}, token);
        // The old lease is neither released nor expired when the new one asks for the same
        // address, yet the same account still gets it.
        const QString fresh = lease(QStringLiteral("de-fra")).json.value(QStringLiteral("id")).toString();
        QCOMPARE(server->post(QStringLiteral("/api/app/tunnel/") + fresh + QStringLiteral("/console"),
                              {{QStringLiteral("preferred"), QStringLiteral("10.66.9.9")}}, token)
                     .json.value(QStringLiteral("address")).toString(),
                 QStringLiteral("10.66.9.9"));
    }

    // None of these can be handed out: outside the network, the gateway, the network address, the
    // broadcast address, or not an address. Each is swapped for a free one instead of being
    // refused.
    void unusablePreferredAddressesAreReplaced_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::newRow("other network") << "10.67.1.1";
        QTest::newRow("gateway") << "10.66.0.1";
        QTest::newRow("network address") << "10.66.0.0";
        QTest::newRow("broadcast") << "10.66.255.255";
        QTest::newRow("not an address") << "console";
    }
    void unusablePreferredAddressesAreReplaced()
    {
        QFETCH(QString, preferred);
        const QString id = lease(QStringLiteral("de-fra")).json.value(QStringLiteral("id")).toString();
        const HttpResult result = server->post(QStringLiteral("/api/app/tunnel/") + id + QStringLiteral("/console"),
                                               {{QStringLiteral("preferred"), preferred}}, token);
        // Still 200: an unusable preference falls back to a normal allocation rather than an
        // error.
        QCOMPARE(result.status, 200);
        const QString address = result.json.value(QStringLiteral("address")).toString();
        QVERIFY(address.startsWith(QStringLiteral("10.66.")));
        QVERIFY(address != preferred);
    }

    void nodeConditionsFromTheControlSurface()
    {
        const QString endpoint = lease(QStringLiteral("ae-dxb")).json.value(QStringLiteral("endpoint")).toString();
        // The echo first works on a healthy node, so the failures below come from the node
        // settings alone.
        QVERIFY(echoRoundTrip(endpoint) >= 0);

        // The dev node route changes node conditions without a user token; a blocked node drops
        // the echo.
        QCOMPARE(server->post(QStringLiteral("/__dev/nodes/ae-dxb"), {{QStringLiteral("blocked"), true}}).status, 200);
        // The shorter 400 ms wait keeps the expected failures quick.
        QCOMPARE(echoRoundTrip(endpoint, 400), -1);

        server->post(QStringLiteral("/__dev/nodes/ae-dxb"),
                     {{QStringLiteral("blocked"), false}, {QStringLiteral("delayMs"), 150}, {QStringLiteral("jitterMs"), 0}});
        const int slow = echoRoundTrip(endpoint);
        QVERIFY2(slow >= 145, qPrintable(QString::number(slow)));

        // With 100% loss every datagram is dropped, so even with no delay nothing returns.
        server->post(QStringLiteral("/__dev/nodes/ae-dxb"), {{QStringLiteral("delayMs"), 0}, {QStringLiteral("lossPercent"), 100}});
        QCOMPARE(echoRoundTrip(endpoint, 400), -1);
    }

    void relayPathCombinesItsNodes()
    {
        // ir-mhd > de-fra has no path of its own in the seed: 14 + 48 ms.
        const QString endpoint = lease(QStringLiteral("de-fra"), QStringLiteral("ir-mhd")).json.value(QStringLiteral("endpoint")).toString();
        const QString direct = lease(QStringLiteral("de-fra")).json.value(QStringLiteral("endpoint")).toString();
        QVERIFY(endpoint != direct);
        const int roundTrip = echoRoundTrip(endpoint);
        // The 55 ms floor sits below the combined 62 ms, so the echo must pass through both nodes'
        // delays.
        QVERIFY2(roundTrip >= 55, qPrintable(QString::number(roundTrip)));
        // Blocking the entry node blocks the path through it.
        server->post(QStringLiteral("/__dev/nodes/ir-mhd"), {{QStringLiteral("blocked"), true}});
        QCOMPARE(echoRoundTrip(endpoint, 400), -1);
        // The direct lease to the same exit still echoes, so only paths through the blocked entry
        // node are affected.
        QVERIFY(echoRoundTrip(direct) >= 0);
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_GUILESS_MAIN(TunnelRoutesTest)
#include "tunnel_routes_test.moc"
