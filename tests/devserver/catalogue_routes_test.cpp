// The catalogue the client shows: games with covers, servers, ping targets, release,
// announcements and help texts.
#include "support/dev_server_fixture.h"

#include <QImage>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

using namespace velmora::test;

class CatalogueRoutesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DevServerFixture> server;
    QString token;

private slots:
    // Runs once: every test shares this server and token. The announcement-window test moves a
    // clock, so it uses its own fixture instead.
    void initTestCase()
    {
        server = std::make_unique<DevServerFixture>();
        QVERIFY2(server->start(), qPrintable(server->error()));
        token = server->login(QStringLiteral("9121234567"));
        QVERIFY(!token.isEmpty());
    }
    void cleanupTestCase() { server.reset(); }

    void gamesInSortOrderWithCovers()
    {
        const HttpResult games = server->get(QStringLiteral("/api/app/games"), token);
        QCOMPARE(games.status, 200);
        const QJsonArray items = games.json.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 12);
        // sortOrder must rise strictly. Starting at -1 lets a first value of 0 pass.
        int lastOrder = -1;
        int popular = 0;
        int covers = 0;
        for (const QJsonValue& value : items) {
            const QJsonObject game = value.toObject();
            for (const QString& key : {"id", "name", "initial", "colorHex"})
                QVERIFY2(!game.value(key).toString().isEmpty(), qPrintable(key));
            QVERIFY(game.value(QStringLiteral("popular")).isBool());
            QVERIFY(game.value(QStringLiteral("enabled")).isBool());
            QVERIFY(game.value(QStringLiteral("sortOrder")).toInt() > lastOrder);
            lastOrder = game.value(QStringLiteral("sortOrder")).toInt();
            // The bool adds as 0 or 1, counting popular games.
            popular += game.value(QStringLiteral("popular")).toBool();
            // Games without a string coverPath are skipped; at least three must have a cover that
            // is a square PNG.
            if (!game.value(QStringLiteral("coverPath")).isString())
                continue;
            ++covers;
            const HttpResult cover = server->get(QStringLiteral("/media/") + game.value(QStringLiteral("coverPath")).toString());
            QCOMPARE(cover.status, 200);
            QCOMPARE(cover.headers.value("content-type"), QByteArray("image/png"));
            QImage picture;
            QVERIFY(picture.loadFromData(cover.body, "PNG"));
            QCOMPARE(picture.width(), picture.height());
        }
        QVERIFY(popular >= 3);
        QVERIFY(covers >= 3);
    }

    void serversOfBothRoles()
    {
        const QJsonArray items = server->get(QStringLiteral("/api/app/servers"), token).json.value(QStringLiteral("items")).toArray();
        QStringList roles;
        QStringList loads;
        for (const QJsonValue& value : items) {
            roles.append(value.toObject().value(QStringLiteral("role")).toString());
            loads.append(value.toObject().value(QStringLiteral("load")).toString());
        }
        // The first server listed has the exit role, and at least one entry server must appear
        // among the rest.
        QCOMPARE(roles.first(), QStringLiteral("exit"));
        QVERIFY(roles.contains(QStringLiteral("entry")));
        for (const QString& load : {QStringLiteral("free"), QStringLiteral("busy"), QStringLiteral("full")})
            QVERIFY(loads.contains(load));
    }

    void pingTargetsFilteredByMethod_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("methods");
        // The expected methods are compared in order, so the rows also pin the order the server
        // returns them. An empty query means no filter and gives all three.
        QTest::newRow("udp and tcp") << "?methods=udp,tcp" << QStringList{"udp", "tcp"};
        QTest::newRow("icmp only") << "?methods=icmp" << QStringList{"icmp"};
        QTest::newRow("no filter") << "" << QStringList{"udp", "tcp", "icmp"};
    }
    void pingTargetsFilteredByMethod()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, methods);
        const HttpResult targets = server->get(QStringLiteral("/api/app/games/skyreach-arena/ping-targets") + query, token);
        QCOMPARE(targets.status, 200);
        QStringList seen;
        for (const QJsonValue& value : targets.json.value(QStringLiteral("items")).toArray())
            seen.append(value.toObject().value(QStringLiteral("method")).toString());
        QCOMPARE(seen, methods);
    }

    void unknownGameHasNoTargets()
    {
        // The id is URL-encoded with spaces; an unknown game answers 404 not_found rather than an
        // empty list.
        const HttpResult targets = server->get(QStringLiteral("/api/app/games/no%20such%20game/ping-targets?methods=udp,tcp"), token);
        QCOMPARE(targets.status, 404);
        QCOMPARE(targets.code(), QStringLiteral("not_found"));
    }

    void pingTargetsAnswerOnLoopback()
    {
        const HttpResult targets = server->get(QStringLiteral("/api/app/games/dust-protocol/ping-targets?methods=udp,tcp"), token);
        for (const QJsonValue& value : targets.json.value(QStringLiteral("items")).toArray()) {
            const QJsonObject target = value.toObject();
            const QHostAddress address(target.value(QStringLiteral("address")).toString());
            const quint16 port = quint16(target.value(QStringLiteral("port")).toInt());
            // Every target of this game listens on loopback.
            QCOMPARE(address, QHostAddress(QHostAddress::LocalHost));
            if (target.value(QStringLiteral("method")).toString() == QLatin1String("tcp")) {
                // The handshake is the measurement: it connects, then the target hangs up.
                QTcpSocket socket;
                QSignalSpy connected(&socket, &QTcpSocket::connected);
                socket.connectToHost(address, port);
                // The test passes once the connected signal fires within 3 s.
                QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 3000);
            } else {
                // A target with a payload answers with a reply of its own, not an echo.
                QCOMPARE(target.value(QStringLiteral("payload")).toString(), QStringLiteral("ffffffff54657374"));
                QUdpSocket socket;
                // Binding to port 0 on loopback gives an OS-chosen port for the reply to arrive
                // on.
                socket.bind(QHostAddress::LocalHost, 0);
                socket.writeDatagram(QByteArray::fromHex("ffffffff54657374"), address, port);
                QTRY_VERIFY_WITH_TIMEOUT(socket.hasPendingDatagrams(), 3000);
                const QByteArray answer = socket.receiveDatagram().data();
                QVERIFY(!answer.isEmpty());
                // The reply must be non-empty and must not begin with the bytes that were sent.
                QVERIFY(!answer.startsWith(QByteArray::fromHex("ffffffff54657374")));
            }
        }
    }

    void latestPublishedRelease()
    {
        const QJsonObject release = server->get(QStringLiteral("/api/app/release/latest"), token)
                                        .json.value(QStringLiteral("release")).toObject();
        QCOMPARE(release.value(QStringLiteral("version")).toString(), QStringLiteral("0.2.0"));
        QCOMPARE(release.value(QStringLiteral("published")).toBool(), true);
        // JSON numbers surface in QJsonValue as doubles, so isDouble is the check that buildNumber
        // is numeric.
        QVERIFY(release.value(QStringLiteral("buildNumber")).isDouble());
        QVERIFY(!release.value(QStringLiteral("downloadUrl")).toString().isEmpty());
    }

    void onlyCurrentEnabledAnnouncements()
    {
        const QJsonArray items = server->get(QStringLiteral("/api/app/announcements"), token).json.value(QStringLiteral("items")).toArray();
        QStringList ids;
        QStringList kinds;
        for (const QJsonValue& value : items) {
            ids.append(value.toObject().value(QStringLiteral("id")).toString());
            kinds.append(value.toObject().value(QStringLiteral("kind")).toString());
        }
        // The ids and kinds are compared in order and pair up one to one.
        QCOMPARE(ids, (QStringList{"an-maintenance", "an-new-games", "an-tip"}));
        QCOMPARE(kinds, (QStringList{"warning", "success", "info"}));
    }

    void announcementWindowFollowsTheClock()
    {
        // A separate backend keeps the shared server's clock unmoved. Four days later, the
        // maintenance announcement is outside its window and no longer listed.
        DevServerFixture later;
        QVERIFY(later.start());
        const QString own = later.login(QStringLiteral("9121234567"));
        later.clock.advanceSeconds(4 * 86400);
        const QJsonArray items = later.get(QStringLiteral("/api/app/announcements"), own).json.value(QStringLiteral("items")).toArray();
        for (const QJsonValue& value : items)
            QVERIFY(value.toObject().value(QStringLiteral("id")).toString() != QLatin1String("an-maintenance"));
    }

    void helpTextsWithLinks()
    {
        const HttpResult texts = server->get(QStringLiteral("/api/app/texts"), token);
        const QJsonArray faq = texts.json.value(QStringLiteral("faq")).toArray();
        QVERIFY(faq.size() >= 3);
        QVERIFY(!faq.first().toObject().value(QStringLiteral("question")).toString().isEmpty());
        QVERIFY(!faq.first().toObject().value(QStringLiteral("answer")).toString().isEmpty());
        const QJsonObject links = texts.json.value(QStringLiteral("links")).toObject();
        // Each of the three links must be an https URL.
        for (const QString& key : {"telegram", "instagram", "website"})
            QVERIFY(links.value(key).toString().startsWith(QStringLiteral("https://")));
    }

    void unknownMediaIsNotFound()
    {
        QCOMPARE(server->get(QStringLiteral("/media/covers/nothing.png")).status, 404);
        // A path that climbs out of the media directory gets the same 404 as a missing file.
        QCOMPARE(server->get(QStringLiteral("/media/../seed.json")).status, 404);
    }
};

QTEST_GUILESS_MAIN(CatalogueRoutesTest)
#include "catalogue_routes_test.moc"
