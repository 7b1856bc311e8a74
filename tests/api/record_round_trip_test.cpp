// Every record that is written back: read → write → read gives the same record, and
// the writer keeps the backend's key order.
#include "api/records/announcement.h"
#include "api/records/console_allocation.h"
#include "api/records/device.h"
#include "api/records/device_info.h"
#include "api/records/game.h"
#include "api/records/help_content.h"
#include "api/records/lease_request.h"
#include "api/records/login_result.h"
#include "api/records/new_ticket.h"
#include "api/records/otp_challenge.h"
#include "api/records/ping_target.h"
#include "api/records/play_session.h"
#include "api/records/release.h"
#include "api/records/server_node.h"
#include "api/records/ticket_list.h"
#include "api/records/ticket_thread.h"
#include "api/records/tunnel_lease.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <functional>

using namespace velmora;

namespace {
// Result of one round trip: whether the record read back equals the first read, plus the keys the
// writer emitted, in order.
struct Outcome
{
    bool same = false;
    QStringList keys;
};

// Reads R, writes it with toJson, serialises the result to bytes and parses those into a second R.
// operator== then shows that nothing was lost on the way. The keys come from the OrderedJson, so
// they keep the writer's order rather than the sorted order of a QJsonObject.
template <typename R>
Outcome roundTrip(const QJsonObject& json)
{
    const R first = R::fromJson(json);
    const OrderedJson written = first.toJson();
    const R second = R::fromJson(QJsonDocument::fromJson(written.toJson()).object());
    return {first == second, written.keys()};
}

// Maps each record name used in the data table to its roundTrip instantiation. The map is a
// function-local static, built once on the first call.
const QMap<QString, std::function<Outcome(const QJsonObject&)>>& readers()
{
    static const QMap<QString, std::function<Outcome(const QJsonObject&)>> map{
        {"OtpChallenge", roundTrip<OtpChallenge>},     {"LoginResult", roundTrip<LoginResult>},
        {"DeviceInfo", roundTrip<DeviceInfo>},         {"Device", roundTrip<Device>},
        {"Game", roundTrip<Game>},                     {"ServerNode", roundTrip<ServerNode>},
        {"PingTarget", roundTrip<PingTarget>},         {"Release", roundTrip<Release>},
        {"Announcement", roundTrip<Announcement>},     {"HelpContent", roundTrip<HelpContent>},
        {"PlaySession", roundTrip<PlaySession>},       {"TicketThread", roundTrip<TicketThread>},
        {"TicketList", roundTrip<TicketList>},         {"NewTicket", roundTrip<NewTicket>},
        {"LeaseRequest", roundTrip<LeaseRequest>},     {"TunnelLease", roundTrip<TunnelLease>},
        {"ConsoleAllocation", roundTrip<ConsoleAllocation>},
    };
    return map;
}

QJsonObject object(const char* text)
{
    // Unlike the helpers in the other tests, this one aborts the run with qFatal on malformed
    // fixture text, so a typo in a fixture cannot pass silently as an empty object.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return doc.object();
}

// Profile fixture nested inside the login row. The null planId and the "suspended" status exercise
// an optional field and an enum word.
const char* kProfile = "{\"id\": \"u1\", \"phone\": \"09120000000\", \"status\": \"suspended\",\n"
        "    \"createdAt\": \"2023-01-02T03:04:05Z\",\n"
        "    \"subscription\": {\"planId\": null, \"planTitle\": \"ماهانه\", \"startedAt\": \"2024-01-01T00:00:00Z\",\n"
        "                     \"expiresAt\": \"2024-02-01T00:00:00Z\"},\n"
        "    \"totalMinutes\": 90, \"totalSessions\": 3, \"averagePingImprovement\": 12.5}";
// Ticket fixture reused in both the thread row and the list row. The null userPhone and
// adminReadAt exercise optional fields.
const char* kTicket = "{\"id\": \"t1\", \"subject\": \"کندی\", \"status\": \"answered\",\n"
        "    \"createdAt\": \"2024-03-01T08:00:00Z\", \"lastMessageAt\": \"2024-03-01T09:00:00Z\", \"lastSender\": \"admin\",\n"
        "    \"preview\": \"سلام\", \"messageCount\": 2, \"hasUnreadForUser\": true, \"userId\": \"u1\", \"userPhone\": null,\n"
        "    \"userReadAt\": \"2024-03-01T08:30:00Z\", \"adminReadAt\": null}";
}

class RecordRoundTripTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("otp with dev code") << "OtpChallenge"
            << object("{\"expiresInSeconds\": 120, \"resendAfterSeconds\": 60, \"devCode\": \"1234\"}")
            << QStringList{"expiresInSeconds", "resendAfterSeconds", "devCode"};
        // A null devCode is left out of the output, so only two keys are written.
        QTest::newRow("otp without dev code") << "OtpChallenge"
            << object("{\"expiresInSeconds\": 120, \"resendAfterSeconds\": 60, \"devCode\": null}")
            << QStringList{"expiresInSeconds", "resendAfterSeconds"};
        // The profile is parsed separately and inserted as an object. The writer places it between
        // expiresAt and isNewUser, whatever the input order.
        QJsonObject login = object("{\"token\": \"tok\", \"expiresAt\": \"2024-06-01T00:00:00Z\", \"isNewUser\": false}");
        login.insert("profile", object(kProfile));
        QTest::newRow("login") << "LoginResult" << login << QStringList{"token", "expiresAt", "profile", "isNewUser"};
        // The input order is os, name, fingerprint, but the writer emits fingerprint, name, os,
        // which shows the keys follow the writer's own sequence.
        QTest::newRow("device info") << "DeviceInfo"
            << object("{\"os\": \"Windows 11 Pro (Build 22631)\", \"name\": \"DESK\", \"fingerprint\": \"ab\"}")
            << QStringList{"fingerprint", "name", "os"};
        // The input has no os, yet an os key is written: this absent field is emitted, not
        // skipped.
        QTest::newRow("device") << "Device" << object("{\"id\": \"d1\", \"name\": \"DESK\"}")
                                << QStringList{"id", "name", "os"};
        // quality is written straight after colorHex, ahead of popular, not in its input position.
        QTest::newRow("game") << "Game"
            << object("{\"id\": \"g1\", \"name\": \"Arena\", \"initial\": \"A\", \"colorHex\": \"#ff0000\", \"popular\": true,\n"
        "                          \"enabled\": true, \"sortOrder\": 2, \"capture\": \"udp\", \"quality\": \"fair\", \"coverPath\": \"c/a.png\"}")
            << QStringList{"id", "name", "initial", "colorHex", "quality", "popular", "enabled", "sortOrder",
                           "capture", "coverPath"};
        QTest::newRow("server") << "ServerNode"
            << object("{\"id\": \"n1\", \"name\": \"Frankfurt\", \"country\": \"DE\", \"city\": \"FRA\", \"role\": \"entry\", \"load\": \"full\"}")
            << QStringList{"id", "name", "country", "city", "role", "load"};
        QTest::newRow("ping target full") << "PingTarget"
            << object("{\"address\": \"1.2.3.4\", \"protocol\": \"udp\", \"port\": 3074, \"network\": \"1.2.3.0/24\",\n"
        "                          \"holder\": \"ACME\", \"referenceMs\": 40, \"country\": \"DE\", \"place\": \"Frankfurt\",\n"
        "                          \"method\": \"udp\", \"payload\": \"ff\"}")
            << QStringList{"address", "protocol", "port", "network", "holder", "referenceMs", "country", "place",
                           "method", "payload"};
        // Only four keys are written here. The null holder and the absent optional fields are
        // dropped, and method is not written either, although the full row above writes it.
        QTest::newRow("ping target icmp") << "PingTarget"
            << object("{\"address\": \"1.2.3.4\", \"protocol\": \"icmp\", \"port\": 0, \"network\": \"1.2.3.0/24\",\n"
        "                          \"method\": \"icmp\", \"holder\": null}")
            << QStringList{"address", "protocol", "port", "network"};
        QTest::newRow("release") << "Release"
            << object("{\"id\": \"r1\", \"version\": \"1.2.0\", \"buildNumber\": 120, \"notes\": \"n\", \"downloadUrl\": \"https://x/y\",\n"
        "                          \"mandatory\": false, \"published\": true, \"createdAt\": \"2024-01-01T00:00:00Z\"}")
            << QStringList{"id", "version", "buildNumber", "notes", "downloadUrl", "mandatory", "published", "createdAt"};
        // startsAt carries a +03:30 offset and still compares equal after the trip because dates
        // are held in UTC. The absent endsAt is written anyway.
        QTest::newRow("announcement") << "Announcement"
            << object("{\"id\": \"a1\", \"title\": \"t\", \"body\": \"b\", \"kind\": \"warning\", \"enabled\": true,\n"
        "                          \"createdAt\": \"2024-01-01T00:00:00Z\", \"startsAt\": \"2024-01-02T00:00:00+03:30\"}")
            << QStringList{"id", "title", "body", "kind", "enabled", "createdAt", "startsAt", "endsAt"};
        QTest::newRow("help") << "HelpContent"
            << object("{\"faq\": [{\"question\": \"q\", \"answer\": \"a\"}], \"links\": {\"telegram\": \"https://t.me/x\"}}")
            << QStringList{"faq", "links"};
        // endedAt and pingAfter are absent from the input but still appear among the written keys.
        QTest::newRow("play session") << "PlaySession"
            << object("{\"id\": \"p1\", \"gameId\": \"g1\", \"startedAt\": \"2024-01-01T00:00:00Z\", \"pingBefore\": 80}")
            << QStringList{"id", "gameId", "startedAt", "endedAt", "pingBefore", "pingAfter"};
        // The first message has an empty body with an attachment whose token contains + and /; the
        // second carries authorName. Both shapes must survive the text round trip.
        QJsonObject thread = object("{\"messages\": [\n"
        "            {\"id\": \"m1\", \"sender\": \"user\", \"body\": \"\", \"createdAt\": \"2024-03-01T08:00:00Z\",\n"
        "             \"attachmentPath\": \"support/a.png\", \"attachmentToken\": \"x+y/z\"},\n"
        "            {\"id\": \"m2\", \"sender\": \"admin\", \"body\": \"سلام\", \"createdAt\": \"2024-03-01T09:00:00Z\", \"authorName\": \"مریم\"}],\n"
        "            \"version\": \"v7\"}");
        thread.insert("ticket", object(kTicket));
        // ticket, built from the shared fixture, is written before messages and version.
        QTest::newRow("thread") << "TicketThread" << thread << QStringList{"ticket", "messages", "version"};
        QJsonObject list = object("{\"unread\": 1}");
        list.insert("items", QJsonArray{object(kTicket)});
        // items is written before unread, although unread was placed in the object first.
        QTest::newRow("ticket list") << "TicketList" << list << QStringList{"items", "unread"};
        QTest::newRow("new ticket") << "NewTicket" << object("{\"subject\": \"کندی\", \"body\": \"پینگ بالاست\"}")
                                    << QStringList{"subject", "body"};
        // An optional relay id that is present is written as the fifth key.
        QTest::newRow("lease request with relay") << "LeaseRequest"
            << object("{\"publicKey\": \"k\", \"gameId\": \"g\", \"connectionId\": \"c\", \"nodeId\": \"n\", \"viaNodeId\": \"v\"}")
            << QStringList{"publicKey", "gameId", "connectionId", "nodeId", "viaNodeId"};
        QTest::newRow("lease with protocol routes") << "TunnelLease"
            << object("{\"id\": \"l\", \"endpoint\": \"e:1\", \"serverPublicKey\": \"k\", \"address\": \"10.0.0.2/32\",\n"
        "                          \"gateway\": \"10.0.0.1\", \"tcpAllowedIps\": [\"1.0.0.0/8\"],\n"
        "                          \"obfuscation\": {\"jc\": 1, \"jmin\": 2, \"jmax\": 3, \"s1\": 4, \"s2\": 5, \"s3\": 6, \"s4\": 7,\n"
        "                                          \"h1\": \"1-2\", \"h2\": \"3-4\", \"h3\": \"5-6\", \"h4\": \"7-8\", \"i1\": \"\"},\n"
        "                          \"expiresAt\": \"2024-01-01T00:00:00Z\", \"renewAfterSeconds\": 60}")
            << QStringList{"id", "endpoint", "serverPublicKey", "address", "gateway", "allowedIps", "tcpAllowedIps",
                           "domains", "excludedIps", "obfuscation", "expiresAt", "renewAfterSeconds", "dns", "mtu"};
        QTest::newRow("console allocation") << "ConsoleAllocation"
            << object("{\"address\": \"10.66.4.20\", \"prefixLength\": 16, \"gateway\": \"10.66.0.1\", \"dns\": \"10.66.0.1\"}")
            << QStringList{"address", "prefixLength", "gateway", "dns"};
    }
    void roundTrip()
    {
        QFETCH(QString, record);
        QFETCH(QJsonObject, json);
        QFETCH(QStringList, keys);
        // Without this check, a row naming a record missing from readers() would get an empty
        // std::function from value(), and calling it would throw std::bad_function_call.
        QVERIFY(readers().contains(record));
        const Outcome outcome = readers().value(record)(json);
        // Equality is checked before key order, so a lossy round trip is reported first.
        QVERIFY(outcome.same);
        QCOMPARE(outcome.keys, keys);
    }

    // Profile has no entry in readers(). This test checks that an absent subscription and an
    // absent averagePingImprovement are written as JSON null rather than dropped, and that the
    // status word survives.
    void profileWritesAMissingSubscriptionAsNull()
    {
        QJsonObject json = object(kProfile);
        json.remove("subscription");
        json.remove("averagePingImprovement");
        const QJsonObject written = Profile::fromJson(json).toJson().toJsonObject();
        QVERIFY(written.value("subscription").isNull());
        QVERIFY(written.value("averagePingImprovement").isNull());
        QCOMPARE(written.value("status").toString(), QString("suspended"));
    }

    void consoleAllocationTextForm()
    {
        // Aggregate initialisation follows the field order address, prefixLength, gateway, dns.
        const ConsoleAllocation allocation{"10.66.4.20", 16, "10.66.0.1", "10.66.0.1"};
        // text() lists each field as name: value, unquoted, inside braces, in that same order.
        QCOMPARE(allocation.text(), QString("{address: 10.66.4.20, prefixLength: 16, gateway: 10.66.0.1, dns: 10.66.0.1}"));
    }
};

QTEST_GUILESS_MAIN(RecordRoundTripTest)
#include "record_round_trip_test.moc"
