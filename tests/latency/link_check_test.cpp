/*
 * Checks how the gateway is found and how the link to it is measured. classifyLink sorts an
 * adapter into wifi, cable or other from its media type, description and name. parseGatewayOutput
 * reads the one JSON object printed by findGatewayScript's PowerShell. runLinkCheck asks a
 * GatewayLookup for the gateway, then pings it through the CommandRunner. It stops after three
 * attempts only when all three were lost. Pings are scripted from a queue so each attempt's answer
 * is fixed.
 */
#include "latency/find_gateway.h"
#include "latency/link_check.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"

#include <QTest>

using namespace velmora;

using MaybeGateway = std::optional<GatewayInfo>;
using Outputs = QList<std::optional<int>>; // one ping each: a reply time or a lost echo
// Registered so these types can be QTest data columns.
Q_DECLARE_METATYPE(LinkKind)
Q_DECLARE_METATYPE(MaybeGateway)
Q_DECLARE_METATYPE(CommandResult)

namespace {

// A lost echo prints only the summary, with no "time=", so the reader finds no reply; otherwise
// one iputils reply line with the given time.
QString pingOutput(std::optional<int> ms)
{
    if (!ms)
        return QStringLiteral("PING 192.168.1.1 56(84) bytes of data.\n\n1 packets transmitted, 0 received, 100% packet loss\n");
    return QStringLiteral("64 bytes from 192.168.1.1: icmp_seq=1 ttl=64 time=%1 ms\n").arg(*ms);
}

// Answers the pings one after another from the list; lost echoes once it runs out.
void scriptPings(test::FakeRunner& fake, Outputs outputs)
{
    // The rule's lambda is not mutable, so a by-value capture could not be changed. A shared_ptr
    // lets each call take the next answer from one queue.
    auto queue = std::make_shared<Outputs>(std::move(outputs));
    fake.on("ping", ".*", [queue](const CommandRequest&) {
        const std::optional<int> next = queue->isEmpty() ? std::nullopt : queue->takeFirst();
        // Exit code 0 for a reply and 1 for a lost echo; an empty queue answers with lost echoes.
        return CommandResult{next ? 0 : 1, pingOutput(next)};
    });
}

GatewayLookup fixedGateway(MaybeGateway gateway)
{
    return [gateway]() -> QCoro::Task<std::optional<GatewayInfo>> { co_return gateway; };
}

// The gateway that the "a Wi-Fi gateway" row's JSON must read as, and that runLinkCheck is given.
const GatewayInfo kHome{QStringLiteral("192.168.1.1"), QStringLiteral("Wi-Fi"), LinkKind::wifi};

}

class LinkCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void classifyLink_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("name");
        QTest::addColumn<LinkKind>("kind");
        // A media type decides first: Native 802.11 gives wifi even for an adapter named Ethernet.
        QTest::newRow("Native 802.11 named Ethernet") << "Realtek PCIe GbE Family Controller" << "Native 802.11" << "Ethernet 2" << LinkKind::wifi;
        QTest::newRow("wireless media") << "" << "Wireless WAN" << "Cellular" << LinkKind::wifi;
        // 802.3 gives cable even when the name and description say Wi-Fi.
        QTest::newRow("802.3 named Wi-Fi") << "Intel Wi-Fi 6 AX201" << "802.3" << "Wi-Fi" << LinkKind::cable;
        QTest::newRow("media upper case") << "" << "NATIVE 802.11" << "x" << LinkKind::wifi;
        // With no media type, words in the name or description decide.
        QTest::newRow("no media, wlan name") << "" << "" << "wlan0" << LinkKind::wifi;
        QTest::newRow("no media, Wi-Fi description") << "Intel(R) Wi-Fi 6 AX201 160MHz" << "" << "Adapter" << LinkKind::wifi;
        QTest::newRow("no media, WiFi without hyphen") << "" << "" << "WIFI" << LinkKind::wifi;
        QTest::newRow("no media, GbE description") << "Intel(R) Ethernet Connection I219-V" << "" << "LAN" << LinkKind::cable;
        QTest::newRow("no media, gbe in a name") << "" << "" << "gbe0" << LinkKind::cable;
        // A Wi-Fi word beats an Ethernet word in the same text.
        QTest::newRow("wifi word wins over ethernet") << "Wireless Ethernet Bridge" << "" << "x" << LinkKind::wifi;
        // A media type that says nothing, with no known words, gives other.
        QTest::newRow("unknown") << "TAP-Windows Adapter V9" << "Unspecified" << "VPN" << LinkKind::other;
        QTest::newRow("nothing at all") << "" << "" << "" << LinkKind::other;
    }
    void classifyLink()
    {
        QFETCH(QString, description);
        QFETCH(QString, media);
        QFETCH(QString, name);
        QFETCH(LinkKind, kind);
        QCOMPARE(velmora::classifyLink(description, media, name), kind);
    }

    void parseGatewayOutput_data()
    {
        QTest::addColumn<CommandResult>("result");
        QTest::addColumn<MaybeGateway>("expected");
        const QString good = R"({"Hop":"192.168.1.1","Name":"Wi-Fi","Media":"Native 802.11","Desc":"Intel(R) Wi-Fi 6"})";
        // A trailing \r\n is accepted; the object gives kHome.
        QTest::newRow("a Wi-Fi gateway") << CommandResult{0, good + "\r\n"} << MaybeGateway(kHome);
        // A non-zero exit code is refused even when the JSON is good.
        QTest::newRow("non-zero exit") << CommandResult{1, good} << MaybeGateway();
        QTest::newRow("run failed") << CommandResult{-1, "not found"} << MaybeGateway();
        // The script prints nothing when there is no route, which reads as no gateway.
        QTest::newRow("empty: no default route") << CommandResult{0, "\r\n"} << MaybeGateway();
        QTest::newRow("not JSON") << CommandResult{0, "Get-NetRoute : error"} << MaybeGateway();
        // Only a bare object is accepted, not one inside an array.
        QTest::newRow("array") << CommandResult{0, "[" + good + "]"} << MaybeGateway();
        QTest::newRow("a string") << CommandResult{0, R"("192.168.1.1")"} << MaybeGateway();
        QTest::newRow("empty Hop") << CommandResult{0, R"({"Hop":"","Name":"Wi-Fi"})"} << MaybeGateway();
        QTest::newRow("Hop 0.0.0.0") << CommandResult{0, R"({"Hop":"0.0.0.0","Name":"Ethernet"})"} << MaybeGateway();
        QTest::newRow("no Hop") << CommandResult{0, R"({"Name":"Ethernet"})"} << MaybeGateway();
        // Missing Name, Media and Desc read as empty, and the kind as other.
        QTest::newRow("only Hop: the rest reads as empty")
            << CommandResult{0, R"({"Hop":"10.0.0.1"})"} << MaybeGateway(GatewayInfo{"10.0.0.1", "", LinkKind::other});
        QTest::newRow("cable by media")
            << CommandResult{0, R"({"Hop":"10.0.0.1","Name":"Ethernet","Media":"802.3","Desc":""})"}
            << MaybeGateway(GatewayInfo{"10.0.0.1", "Ethernet", LinkKind::cable});
    }
    void parseGatewayOutput()
    {
        QFETCH(CommandResult, result);
        QFETCH(MaybeGateway, expected);
        QCOMPARE(velmora::parseGatewayOutput(result), expected);
    }

    void gatewayScriptText()
    {
        // The text is compared exactly, so any change to the script must be made here too. The
        // script keeps IPv4 default routes with a real next hop and ranks them by route metric
        // plus interface metric. It prints the best one's adapter fields as one compact JSON
        // object; SilentlyContinue turns errors into empty output.
        const QString expected = QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
$best = Get-NetRoute -DestinationPrefix '0.0.0.0/0' -AddressFamily IPv4 |
  Where-Object { $_.NextHop -ne '0.0.0.0' } |
  ForEach-Object {
    $if = Get-NetIPInterface -InterfaceIndex $_.ifIndex -AddressFamily IPv4
    [pscustomobject]@{ Hop = $_.NextHop; Index = $_.ifIndex;
                       Metric = $_.RouteMetric + $if.InterfaceMetric }
  } | Sort-Object Metric | Select-Object -First 1
if ($best) {
  $a = Get-NetAdapter -InterfaceIndex $best.Index
  [pscustomobject]@{ Hop = [string]$best.Hop; Name = [string]$a.Name;
                     Media = [string]$a.PhysicalMediaType;
                     Desc = [string]$a.InterfaceDescription } |
    ConvertTo-Json -Compress
})ps");
        QCOMPARE(findGatewayScript(), expected);
    }

    void pingsStopEarlyOnlyForASilentGateway_data()
    {
        QTest::addColumn<Outputs>("outputs");
        QTest::addColumn<QString>("reading");
        // With no reply at all, the check stops after three attempts.
        QTest::newRow("never answers: three attempts") << Outputs{}
            << "PingReading(attempts: 3, samples: [], implausible: 0)";
        // Replies from the fourth onward are never asked for once the first three were lost.
        QTest::newRow("answers from the fourth: still three")
            << Outputs{std::nullopt, std::nullopt, std::nullopt, 2, 2}
            << "PingReading(attempts: 3, samples: [], implausible: 0)";
        // One reply within the first three runs all ten attempts; the two lost ones are left out
        // of the samples.
        QTest::newRow("third answers: all ten")
            << Outputs{std::nullopt, std::nullopt, 4, 3, 3, 3, 3, 3, 3, 3}
            << "PingReading(attempts: 10, samples: [4, 3, 3, 3, 3, 3, 3, 3], implausible: 0)";
        // A loss after the first three attempts does not stop the run: ten attempts, nine samples.
        QTest::newRow("later losses count")
            << Outputs{2, 3, 2, 2, std::nullopt, 2, 2, 3, 2, 2}
            << "PingReading(attempts: 10, samples: [2, 3, 2, 2, 2, 2, 3, 2, 2], implausible: 0)";
    }
    void pingsStopEarlyOnlyForASilentGateway()
    {
        QFETCH(Outputs, outputs);
        QFETCH(QString, reading);
        test::FakeRunner fake;
        scriptPings(fake, outputs);
        // check here is runTask's optional holding the LinkCheck.
        const auto check = test::runTask(runLinkCheck(fake.runner(), fixedGateway(kHome)));
        QVERIFY(check);
        QCOMPARE(check->gateway, MaybeGateway(kHome));
        QVERIFY(check->reading);
        QCOMPARE(check->reading->text(), reading);
        const auto pings = fake.callsTo("ping");
        // One ping call per attempt, each with the gateway address as its last argument.
        QCOMPARE(pings.size(), qsizetype(check->reading->attempts()));
        for (const CommandRequest& ping : pings)
            QCOMPARE(ping.arguments.last(), QStringLiteral("192.168.1.1"));
    }

    void noGatewayMeansNoPings()
    {
        test::FakeRunner fake;
        scriptPings(fake, Outputs{2, 2, 2});
        const auto check = test::runTask(runLinkCheck(fake.runner(), fixedGateway(std::nullopt)));
        QVERIFY(check);
        // Without a gateway the result is an empty LinkCheck, and no command is run at all.
        QCOMPARE(*check, LinkCheck{});
        QVERIFY(fake.calls().isEmpty());
    }
};

QTEST_GUILESS_MAIN(LinkCheckTest)
#include "link_check_test.moc"
