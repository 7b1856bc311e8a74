// Console detection: reading the neighbour tables, the makers' prefixes, the pick, and the
// detector's polling while something is shared.
#include "app/window_activity.h"
#include "sharing/console_detector.h"
#include "sharing/neighbour_list.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"

#include <QCoroTimer>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// An arp listing with CRLF endings, an interface header and column titles. Only the first entry is
// a unicast neighbour; the rest carry a broadcast or multicast address or a multicast hardware
// address, so parsing must keep just that one.
const char* kArpListing = "\r\n"
                          "Interface: 192.168.137.1 --- 0x12\r\n"
                          "  Internet Address      Physical Address      Type\r\n"
                          "  192.168.137.10        a8-e3-ee-12-34-56     dynamic   \r\n"
                          "  192.168.137.255       ff-ff-ff-ff-ff-ff     static    \r\n"
                          "  224.0.0.22            01-00-5e-00-00-16     static    \r\n"
                          "  192.168.137.40        01-00-5e-00-00-16     static    \r\n"
                          "  239.255.255.250       01-00-5e-7f-ff-fa     static    \r\n";

SharingState plainSharing()
{
    SharingState state;
    state.settings = ConsoleSettings::icsValues(QStringLiteral("1.1.1.1"));
    state.adapter = QStringLiteral("Ethernet");
    return state;
}
}

class ConsoleDetectorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void arpListingGivesThePlayStation()
    {
        // The hardware address keeps its dash form, and its prefix gives the PlayStation kind and
        // label.
        const QList<DetectedConsole> neighbours = neighbourList::readArpTable(QString::fromLatin1(kArpListing));
        QCOMPARE(neighbours, (QList<DetectedConsole>{{QStringLiteral("192.168.137.10"), QStringLiteral("a8-e3-ee-12-34-56")}}));
        QCOMPARE(neighbours.first().kind(), ConsoleKind::playStation);
        QCOMPARE(neighbours.first().label(), QStringLiteral("PlayStation"));
    }

    // Each row runs through both parsers, so the same filters must hold in both formats. A .255
    // broadcast, multicast and reserved ranges and an octet above 255 are rejected. So are a
    // hardware address with the group bit set (the low bit of the first byte, as in 01 and 33) and
    // the all-ones and all-zeros addresses. The console row shows a valid line passes.
    void neighboursThatAreNoConsole_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("reported");
        QTest::newRow("console") << "192.168.137.10" << "a8-e3-ee-12-34-56" << true;
        QTest::newRow("broadcast address") << "192.168.137.255" << "a8-e3-ee-12-34-56" << false;
        QTest::newRow("multicast address") << "224.0.0.22" << "a8-e3-ee-12-34-56" << false;
        QTest::newRow("reserved address") << "240.0.0.1" << "a8-e3-ee-12-34-56" << false;
        QTest::newRow("octet above 255") << "192.168.137.300" << "a8-e3-ee-12-34-56" << false;
        QTest::newRow("multicast hardware address") << "192.168.137.11" << "01-00-5e-00-00-16" << false;
        QTest::newRow("group bit") << "192.168.137.11" << "33-33-00-00-00-01" << false;
        QTest::newRow("broadcast hardware address") << "192.168.137.11" << "ff-ff-ff-ff-ff-ff" << false;
        QTest::newRow("empty hardware address") << "192.168.137.11" << "00-00-00-00-00-00" << false;
    }

    void neighboursThatAreNoConsole()
    {
        QFETCH(QString, address);
        QFETCH(QString, mac);
        QFETCH(bool, reported);
        // One arp line, then the kernel line for the same neighbour with colons in place of
        // dashes, must give the same count.
        const QString line = QStringLiteral("  %1     %2     dynamic\r\n").arg(address, mac);
        QCOMPARE(neighbourList::readArpTable(line).size(), reported ? 1 : 0);
        QString kernelMac = mac;
        kernelMac.replace(QLatin1Char('-'), QLatin1Char(':'));
        const QString kernelLine = QStringLiteral("%1 dev eth1 lladdr %2 REACHABLE\n").arg(address, kernelMac);
        QCOMPARE(neighbourList::readKernelTable(kernelLine).size(), reported ? 1 : 0);
    }

    void kernelTableGivesTheSameRecords()
    {
        // A kernel entry without lladdr, like the FAILED one, is skipped. Upper-case colon
        // addresses come back in lower-case dash form, so both tables yield identical records.
        const QString listing = QStringLiteral("192.168.137.10 dev veth-c lladdr A8:E3:EE:12:34:56 REACHABLE\n"
                                               "192.168.137.11 dev veth-c  FAILED\n"
                                               "192.168.137.12 dev veth-c lladdr 7c:bb:8a:00:00:01 STALE\n");
        QCOMPARE(neighbourList::readKernelTable(listing),
                 (QList<DetectedConsole>{{QStringLiteral("192.168.137.10"), QStringLiteral("a8-e3-ee-12-34-56")},
                                         {QStringLiteral("192.168.137.12"), QStringLiteral("7c-bb-8a-00-00-01")}}));
    }

    // Rows test the first and last prefix of each kind, colons and upper case, and the fallback to
    // other with its generic label for a short address or an unknown prefix.
    void kinds_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<ConsoleKind>("kind");
        QTest::addColumn<QString>("label");
        QTest::newRow("PlayStation, first prefix") << "00-04-1f-00-00-01" << ConsoleKind::playStation << "PlayStation";
        QTest::newRow("PlayStation, last prefix") << "fc-0f-e6-00-00-01" << ConsoleKind::playStation << "PlayStation";
        QTest::newRow("Xbox") << "7c-ed-8d-10-20-30" << ConsoleKind::xbox << "Xbox";
        QTest::newRow("Xbox, last prefix") << "fc-8c-11-10-20-30" << ConsoleKind::xbox << "Xbox";
        QTest::newRow("Nintendo") << "98-b6-e9-10-20-30" << ConsoleKind::nintendo << "Nintendo Switch";
        QTest::newRow("Nintendo, last prefix") << "ec-c4-0d-10-20-30" << ConsoleKind::nintendo << "Nintendo Switch";
        QTest::newRow("colons and upper case") << "A8:E3:EE:12:34:56" << ConsoleKind::playStation << "PlayStation";
        QTest::newRow("too short") << "a8-e3-ee-12-34" << ConsoleKind::other << "کنسول";
        QTest::newRow("unknown maker") << "3c-22-fb-10-20-30" << ConsoleKind::other << "کنسول";
    }

    void kinds()
    {
        QFETCH(QString, mac);
        QFETCH(ConsoleKind, kind);
        QFETCH(QString, label);
        QCOMPARE(consoleKindOfMac(mac), kind);
        QCOMPARE((DetectedConsole{QStringLiteral("192.168.137.10"), mac}.label()), label);
    }

    // Neighbour i gets address 192.168.137.(20 + i). The expected address wins when present.
    // Otherwise a known kind beats other, as .21 does while .10 is absent, and with only others
    // and no expectation the first neighbour is taken.
    void pick_data()
    {
        QTest::addColumn<QStringList>("macs"); // addresses .20, .21, …
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("picked");
        QTest::newRow("nothing") << QStringList() << QString() << QString();
        QTest::newRow("the expected address") << QStringList{"a8-e3-ee-00-00-01", "3c-22-fb-00-00-02"} << "192.168.137.21"
                                              << "192.168.137.21";
        QTest::newRow("a known kind") << QStringList{"3c-22-fb-00-00-01", "7c-ed-8d-00-00-02"} << "192.168.137.10"
                                      << "192.168.137.21";
        QTest::newRow("two others, no expectation") << QStringList{"3c-22-fb-00-00-01", "3c-22-fb-00-00-02"} << QString()
                                                    << "192.168.137.20";
    }

    void pick()
    {
        QFETCH(QStringList, macs);
        QFETCH(QString, expected);
        QFETCH(QString, picked);
        QList<DetectedConsole> neighbours;
        for (int i = 0; i < macs.size(); ++i)
            neighbours.append({QStringLiteral("192.168.137.%1").arg(20 + i), macs.at(i)});
        // An empty expected text stands for no expectation, and no result compares as an empty
        // address.
        const auto result = neighbourList::pick(neighbours, expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
        QCOMPARE(result ? result->address : QString(), picked);
    }

    // The poll function records each gateway it is given and always returns one PlayStation; the
    // steps below depend on running in this order.
    void pollsWhileSharedAndActive()
    {
        SharingValues values{nullptr};
        WindowActivity activity(nullptr);
        QStringList gateways;
        ConsoleDetector detector(
            [&](QString gateway) -> QCoro::Task<QList<DetectedConsole>> {
                gateways << gateway;
                co_return QList<DetectedConsole>{{QStringLiteral("192.168.137.10"), QStringLiteral("a8-e3-ee-12-34-56")}};
            },
            values, activity, 20ms, 200ms);
        // Starting twice must neither poll nor set a value while nothing is shared.
        detector.start();
        detector.start();
        QVERIFY(!detector.value());
        QVERIFY(gateways.isEmpty()); // nothing shared, nothing polled

        values.setCurrentSharing(plainSharing());
        // Sharing makes the detector poll and store the console it got; waitUntil lets the poll's
        // coroutine and timers run.
        QVERIFY(test::waitUntil([&] { return detector.value().has_value(); }));
        QCOMPARE(detector.label(), QStringLiteral("PlayStation"));
        QCOMPARE(gateways.first(), QStringLiteral("192.168.137.1"));

        // With fast polling on, at least three polls must land within 120 ms, more than one 200 ms
        // interval could give.
        detector.setFast(true);
        gateways.clear();
        QTest::qWait(120);
        QVERIFY2(gateways.size() >= 3, qPrintable(QString::number(gateways.size())));

        // A minimized window counts as inactive: no poll may run for the next 80 ms.
        activity.onWindowEvent(WindowActivity::WindowEvent::minimize);
        gateways.clear();
        QTest::qWait(80);
        QVERIFY(gateways.isEmpty());
        QVERIFY(detector.value()); // the value stays while inactive

        // Ending sharing clears the value at once, without waiting for a poll.
        values.setCurrentSharing(std::nullopt);
        QVERIFY(!detector.value());
    }

    // Both intervals are an hour, so only the poll triggered by the sharing change runs. It sleeps
    // 30 ms while sharing stops, and once it finishes its console must not be stored.
    void resultOfAChangedSharingIsDropped()
    {
        SharingValues values{nullptr};
        WindowActivity activity(nullptr);
        int polls = 0;
        ConsoleDetector detector(
            [&](QString) -> QCoro::Task<QList<DetectedConsole>> {
                ++polls;
                co_await QCoro::sleepFor(30ms);
                co_return QList<DetectedConsole>{{QStringLiteral("10.66.4.20"), QStringLiteral("a8-e3-ee-12-34-56")}};
            },
            values, activity, 1h, 1h);
        detector.start();
        SharingState direct;
        direct.direct = true;
        direct.adapter = QStringLiteral("Ethernet");
        // Setting the sharing starts a poll before setCurrentSharing returns, as polls is already
        // 1 on the next line.
        values.setCurrentSharing(direct);
        QCOMPARE(polls, 1);
        values.setCurrentSharing(std::nullopt); // stopped while the poll runs
        QTest::qWait(80);
        QVERIFY(!detector.value());
    }
};

QTEST_GUILESS_MAIN(ConsoleDetectorTest)
#include "console_detector_test.moc"
