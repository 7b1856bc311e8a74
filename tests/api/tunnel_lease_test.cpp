#include "api/json_readers.h"
#include "api/records/lease_request.h"
#include "api/records/tunnel_lease.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmora;

namespace {
// The text has no tcpAllowedIps key, and h2 has spaces around its bounds, so the readers' handling
// of absent lists and padded ranges is exercised by the base lease itself.
QJsonObject fullLease()
{
    return QJsonDocument::fromJson("{\n"
        "        \"id\": \"lease-1\", \"endpoint\": \"203.0.113.5:51820\",\n"
        "        \"serverPublicKey\": \"c2VydmVyS2V5c2VydmVyS2V5c2VydmVyS2V5MDEyMzQ=\",\n"
        "        \"address\": \"10.66.3.7/32\", \"gateway\": \"10.66.0.1\",\n"
        "        \"allowedIps\": [\"198.51.100.0/24\"], \"udpAllowedIps\": [\"192.0.2.0/24\"],\n"
        "        \"domains\": [\"*.game.example\", \"login.game.example\"], \"excludedIps\": [],\n"
        "        \"obfuscation\": {\"jc\": 4, \"jmin\": 40, \"jmax\": 70, \"s1\": 15, \"s2\": 20, \"s3\": 0, \"s4\": 0,\n"
        "                        \"h1\": \"100-200\", \"h2\": \" 300 - 400 \", \"h3\": \"5-5\", \"h4\": \"7-9\", \"i1\": \"<b 0x01>\"},\n"
        "        \"expiresAt\": \"2024-05-01T10:00:00Z\", \"renewAfterSeconds\": 300,\n"
        "        \"dns\": \"10.66.0.1\", \"mtu\": 1380}").object();
}

// An undefined value removes the key, so one table column can express missing, null or a
// replacement value.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

QJsonObject withObfuscation(const QString& key, const QJsonValue& value)
{
    QJsonObject lease = fullLease();
    lease.insert("obfuscation", with(lease.value("obfuscation").toObject(), key, value));
    return lease;
}

QString failure(const QJsonObject& json)
{
    try {
        TunnelLease::fromJson(json);
    } catch (const JsonFormatException& e) {
        return e.message();
    }
    return {};
}
}

class TunnelLeaseTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsEveryField()
    {
        const TunnelLease lease = TunnelLease::fromJson(fullLease());
        QCOMPARE(lease.id, QString("lease-1"));
        QCOMPARE(lease.endpoint, QString("203.0.113.5:51820"));
        // The absent tcpAllowedIps key reads as an empty list, not as a failure.
        QCOMPARE(lease.tcpAllowedIps, QStringList());
        QCOMPARE(lease.domains, QStringList({"*.game.example", "login.game.example"}));
        // " 300 - 400 " parses to the range 300 to 400, with the spaces dropped.
        QCOMPARE(lease.obfuscation.h2, (HeaderRange{300, 400}));
        QCOMPARE(lease.obfuscation.i1, QString("<b 0x01>"));
        QCOMPARE(lease.expiresAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(lease.dns, QString("10.66.0.1"));
        QCOMPARE(lease.mtu, 1380);
        QVERIFY(lease.hasProtocolRoutes());
        // The allowed list has no default route, so the lease does not route everything.
        QVERIFY(!lease.routesEverything());
    }

    void defaultsAndLenientValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("dns");
        QTest::addColumn<int>("mtu");
        QTest::addColumn<QStringList>("allowedIps");
        QTest::addColumn<QStringList>("domains");
        const QStringList allowed{"198.51.100.0/24"};
        const QStringList domains{"*.game.example", "login.game.example"};
        // A missing dns and a null dns both fall back to the same default resolver.
        QTest::newRow("no dns") << "dns" << QJsonValue(QJsonValue::Undefined) << "1.1.1.1" << 1380 << allowed << domains;
        QTest::newRow("null dns") << "dns" << QJsonValue(QJsonValue::Null) << "1.1.1.1" << 1380 << allowed << domains;
        // A missing mtu defaults to 1280.
        QTest::newRow("no mtu") << "mtu" << QJsonValue(QJsonValue::Undefined) << "10.66.0.1" << 1280 << allowed << domains;
        // A numeric string is accepted, and a fraction is cut to its integer part: 1420.9 reads as
        // 1420.
        QTest::newRow("mtu text") << "mtu" << QJsonValue("1420") << "10.66.0.1" << 1420 << allowed << domains;
        QTest::newRow("mtu fraction") << "mtu" << QJsonValue(1420.9) << "10.66.0.1" << 1420 << allowed << domains;
        // A null list reads as empty rather than being refused.
        QTest::newRow("null allowed") << "allowedIps" << QJsonValue(QJsonValue::Null) << "10.66.0.1" << 1380
                                      << QStringList() << domains;
        // Non-string entries in a list are turned into text, so 1 becomes "1".
        QTest::newRow("numeric domain") << "domains" << QJsonValue(QJsonArray{1, "x"}) << "10.66.0.1" << 1380
                                        << allowed << QStringList({"1", "x"});
    }
    void defaultsAndLenientValues()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        const TunnelLease lease = TunnelLease::fromJson(with(fullLease(), key, value));
        // QTEST compares each value with the column of the same name in the current row.
        QTEST(lease.dns, "dns");
        QTEST(lease.mtu, "mtu");
        QTEST(lease.allowedIps, "allowedIps");
        QTEST(lease.domains, "domains");
    }

    void refusals_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("message");
        // Unlike null, a string where a list is expected is refused, and the message quotes the
        // offending value.
        QTest::newRow("list is a text") << with(fullLease(), "excludedIps", "10.0.0.0/8")
                                        << "فیلد «excludedIps» باید فهرست باشد، نه «10.0.0.0/8»";
        // Required fields get no default: a removed gateway is reported as null.
        QTest::newRow("no gateway") << with(fullLease(), "gateway", QJsonValue::Undefined)
                                    << "فیلد «gateway» باید رشته باشد، نه «null»";
        QTest::newRow("no obfuscation") << with(fullLease(), "obfuscation", QJsonValue::Undefined)
                                        << "فیلد «obfuscation» باید شیء باشد، نه «null»";
        // A header range must be two non-negative numbers joined by a dash. A lone number, words,
        // a leading minus and a bound past 32 bits all give the same range message.
        QTest::newRow("h1 without dash") << withObfuscation("h1", "100")
                                         << "فیلد «h1» باید بازهای مثل 100-200 باشد.";
        QTest::newRow("h4 words") << withObfuscation("h4", "a-b") << "فیلد «h4» باید بازهای مثل 100-200 باشد.";
        QTest::newRow("h2 negative") << withObfuscation("h2", "-1-5") << "فیلد «h2» باید بازهای مثل 100-200 باشد.";
        // 4294967296 is 2^32, one more than the largest unsigned 32-bit value.
        QTest::newRow("h3 beyond 32 bits") << withObfuscation("h3", "1-4294967296")
                                           << "فیلد «h3» باید بازهای مثل 100-200 باشد.";
        // A number where a range string is expected is refused, unlike list entries, which are
        // turned into text.
        QTest::newRow("h1 not text") << withObfuscation("h1", 100) << "فیلد «h1» باید رشته باشد، نه «100»";
        // jc does not take a non-numeric string, whereas mtu accepted "1420".
        QTest::newRow("jc word") << withObfuscation("jc", "four") << "فیلد «jc» باید عدد صحیح باشد، نه «four»";
        // Lease texts become lines of the tunnel configuration file.
        const QString injected = "» نباید شکست خط یا نویسهی کنترلی داشته باشد.";
        QTest::newRow("endpoint line break") << with(fullLease(), "endpoint", "1.2.3.4:1\nPostUp = x")
                                             << "فیلد «endpoint" + injected;
        QTest::newRow("key carriage return") << with(fullLease(), "serverPublicKey", "abc\r")
                                             << "فیلد «serverPublicKey" + injected;
        QTest::newRow("address nul") << with(fullLease(), "address", QString("10.0.0.2/32") + QChar(0))
                                     << "فیلد «address" + injected;
        QTest::newRow("dns tab") << with(fullLease(), "dns", "1.1.1.1\t") << "فیلد «dns" + injected;
        QTest::newRow("allowed entry") << with(fullLease(), "allowedIps", QJsonArray{"1.0.0.0/8", "2.0.0.0/8\n[Peer]"})
                                       << "فیلد «allowedIps" + injected;
        QTest::newRow("i1 line separator") << withObfuscation("i1", QString("<b 0x01>") + QChar(0x2028))
                                           << "فیلد «i1" + injected;
    }
    void refusals()
    {
        QFETCH(QJsonObject, json);
        QTEST(failure(json), "message");
    }

    void headerRangeWritesWithoutSpaces()
    {
        // text() joins the bounds with a dash and no spaces, so " 5 -5" becomes "5-5", and equal
        // bounds are allowed.
        QCOMPARE(HeaderRange::parse("h1", " 5 -5").text(), QString("5-5"));
        QCOMPARE(HeaderRange::parse("h1", "100-200"), (HeaderRange{100, 200}));
    }

    void roundTripKeepsOrderAndOmissions()
    {
        const TunnelLease lease = TunnelLease::fromJson(fullLease());
        // The expected order is the writer's field order, not alphabetical, and tcpAllowedIps,
        // absent from the input and empty, is left out.
        const OrderedJson written = lease.toJson();
        QCOMPARE(written.keys(),
                 QStringList({"id", "endpoint", "serverPublicKey", "address", "gateway", "allowedIps", "udpAllowedIps",
                              "domains", "excludedIps", "obfuscation", "expiresAt", "renewAfterSeconds", "dns", "mtu"}));
        QCOMPARE(written.find("obfuscation")->keys(),
                 QStringList({"jc", "jmin", "jmax", "s1", "s2", "s3", "s4", "h1", "h2", "h3", "h4", "i1"}));
        // h2 is written back in compact form, without the spaces it was read with.
        QCOMPARE(written.find("obfuscation")->toJsonObject().value("h2").toString(), QString("300-400"));
        // expiresAt is written in UTC with milliseconds.
        QCOMPARE(written.find("expiresAt")->toJsonValue().toString(), QString("2024-05-01T10:00:00.000Z"));
        // Parsing the written bytes must give an equal lease, so writing loses nothing the reader
        // keeps.
        const TunnelLease again = TunnelLease::fromJson(QJsonDocument::fromJson(written.toJson()).object());
        QCOMPARE(again, lease);
    }

    void routesEverything_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<bool>("everything");
        // Entries are trimmed before they are compared with the default route. The two /1 halves
        // together cover every address but still do not count.
        QTest::newRow("default route") << QStringList({"10.0.0.0/8", " 0.0.0.0/0 "}) << true;
        QTest::newRow("prefixes") << QStringList({"0.0.0.0/1", "128.0.0.0/1"}) << false;
        QTest::newRow("none") << QStringList() << false;
    }
    void routesEverything()
    {
        QFETCH(QStringList, allowed);
        TunnelLease lease;
        lease.allowedIps = allowed;
        QTEST(lease.routesEverything(), "everything");
    }

    void leaseRequestLeavesOutAMissingRelay()
    {
        // viaNodeId is nullopt, so the key is left out entirely rather than written as null.
        LeaseRequest request{"pub=", "game-1", "c0ffee00-0000-4000-8000-000000000000", "node-2", std::nullopt};
        QCOMPARE(request.toJson().toJson(),
                 QByteArray("{\"publicKey\":\"pub=\",\"gameId\":\"game-1\",\"connectionId\":\"c0ffee00-0000-4000-8000-000000000000\",\"nodeId\":\"node-2\"}"));
        request.viaNodeId = "node-9";
        // Once set, viaNodeId is written as the last key.
        QCOMPARE(request.toJson().keys().last(), QString("viaNodeId"));
        // Reading the written object back must give an equal request.
        QCOMPARE(LeaseRequest::fromJson(request.toJson().toJsonObject()), request);
    }
};

QTEST_GUILESS_MAIN(TunnelLeaseTest)
#include "tunnel_lease_test.moc"
