/*
 * Tests RouteManager over a PowerShellRouteTable whose commands go to a FakeRunner. The runner
 * answers by program name and a regular expression on the arguments, so each test scripts the
 * replies for listing default routes, pinning, unpinning, finding a route and the netsh route add.
 * The tests check the generated scripts against golden files and which default route an endpoint
 * is pinned through. They also check when no pin is made, that an old pin is dropped before any
 * new attempt, and that unpinning runs at most once. Describing a route must write exactly one log
 * line, and the tests map netsh results to the added flag. The last test uses the system runner
 * and checks only failure outcomes.
 */
#include "routing/powershell_route_table.h"
#include "routing/route_manager.h"
#include "routing/route_scripts.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"
#include "support/temp_data_dir.h"
#include "tunnel/connection_log.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;

namespace {

// Reads VELMORA_SOURCE_DIR/tests/routing/golden/<name>. A missing file stops the whole run through
// qFatal rather than failing a single check.
QString golden(const QString& name)
{
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") + "/tests/routing/golden/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// The cmdlet names are escaped so the fake runner's pattern matches them literally. kListing picks
// out the default route listing script and kPin the pin script.
const QString kListing = QRegularExpression::escape("Get-NetRoute -AddressFamily IPv4");
const QString kPin = QRegularExpression::escape("New-NetRoute");
// Anchored at both ends, this matches only an unpin run whose arguments, one per line, are
// -NoProfile, -NonInteractive and -Command, followed by a Remove-NetRoute script ending in
// -ErrorAction SilentlyContinue.
const QString kUnpin = "^-NoProfile\n-NonInteractive\n-Command\nRemove-NetRoute .*-ErrorAction SilentlyContinue$";

// Two connected hardware routes: Wi-Fi on interface 12 with metric 35, and Ethernet on interface 7
// with metric 25. The pin test expects Ethernet, the lower metric.
const char* kWifiAndEthernet =
    R"([{"If":12,"Hop":"192.168.1.1","Metric":35,"Alias":"Wi-Fi","Hardware":true,"Up":true},)"
    R"({"If":7,"Hop":"10.0.0.1","Metric":25,"Alias":"Ethernet","Hardware":true,"Up":true}])";

// An unreadable file yields an empty string, so a log that was never written reads as having no
// lines.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}

class RouteManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scriptsAreExact()
    {
        QCOMPARE(routeScripts::listDefaultRoutes(), golden("list_default_routes.ps1"));
        QCOMPARE(routeScripts::pinEndpoint("203.0.113.7", 12, "192.168.1.1"), golden("pin_endpoint.ps1"));
        QCOMPARE(routeScripts::unpinEndpoint("203.0.113.7"), golden("unpin_endpoint.ps1"));
        QCOMPARE(routeScripts::findEndpointRoute("203.0.113.7"),
                 QString("Find-NetRoute -RemoteIPAddress '203.0.113.7' | Select-Object -First 1 -ExpandProperty InterfaceAlias"));
        QCOMPARE(routeScripts::addTunnelRouteArguments("8.8.8.8/32"),
                 (QStringList{"interface", "ipv4", "add", "route", "prefix=8.8.8.8/32", "interface=velmora",
                              "nexthop=0.0.0.0", "store=active"}));
    }

    void systemValuesCannotLeaveTheirQuotes()
    {
        const QString script = routeScripts::pinEndpoint("203.0.113.7", 3, "1.1.1.1'; Stop-Computer; '");
        QVERIFY(script.contains("-NextHop '1.1.1.1''; Stop-Computer; ''' -RouteMetric 1"));
    }

    void pinGoesThroughTheCheapestHardwareRoute()
    {
        test::FakeRunner fake;
        fake.on("powershell", kListing, CommandResult{0, kWifiAndEthernet})
            .on("powershell", kPin, CommandResult{0, "ok\r\n"});
        RouteManager routes(std::make_shared<PowerShellRouteTable>(fake.runner()));
        const auto pin = test::runTask(routes.pinEndpointRoute("203.0.113.7")).value_or(std::nullopt);
        QVERIFY(pin);
        QCOMPARE(*pin, (EndpointPin{"203.0.113.7", 7, "Ethernet", "10.0.0.1", true}));
        QCOMPARE(routes.currentPin(), pin);
        // Exactly two scripts run, the listing first and then the pin built from Ethernet's index
        // 7 and hop 10.0.0.1.
        QCOMPARE(fake.scripts().size(), 2);
        QCOMPARE(fake.scripts().at(1), routeScripts::pinEndpoint("203.0.113.7", 7, "10.0.0.1"));
        QCOMPARE(RouteManager::pinOutcomeLine("203.0.113.7", pin), QString::fromUtf8("مسیر ثابت به 203.0.113.7 از رابط Ethernet"));
    }

    // The listing is a single JSON object rather than an array. A route that is not hardware is
    // still pinned when nothing else exists, and the outcome line gets an extra suffix.
    void onlyAVirtualAdapterIsPinnedAndSaidSo()
    {
        test::FakeRunner fake;
        fake.on("powershell", kListing,
                CommandResult{0, R"({"If":30,"Hop":"172.20.0.1","Metric":5,"Alias":"vEthernet","Hardware":false,"Up":true})"})
            .on("powershell", kPin, CommandResult{0, "ok"});
        RouteManager routes(std::make_shared<PowerShellRouteTable>(fake.runner()));
        const auto pin = test::runTask(routes.pinEndpointRoute("203.0.113.7")).value_or(std::nullopt);
        QVERIFY(pin);
        QCOMPARE(pin->interfaceIndex, 30);
        QVERIFY(RouteManager::pinOutcomeLine("203.0.113.7", pin).endsWith(QString::fromUtf8(" (مجازی — راه دیگری نبود)")));
    }

    // The scripts column counts how far each case gets. A private address or a host name is
    // refused before any script (0). An unplugged route or unreadable listing stops after the
    // listing (1). A failed pin script, output without the marker, or a runner error stops after
    // the pin attempt (2).
    void noPin_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<CommandResult>("pinResult");
        QTest::addColumn<int>("scripts");
        const QString unplugged = R"([{"If":9,"Hop":"10.9.9.1","Metric":1,"Alias":"Ethernet","Hardware":true,"Up":false}])";
        QTest::newRow("private endpoint") << "10.1.2.3" << QString(kWifiAndEthernet) << CommandResult{0, "ok"} << 0;
        QTest::newRow("host name") << "game.example.com" << QString(kWifiAndEthernet) << CommandResult{0, "ok"} << 0;
        QTest::newRow("hardware not connected") << "203.0.113.7" << unplugged << CommandResult{0, "ok"} << 1;
        QTest::newRow("unreadable listing") << "203.0.113.7" << "oops" << CommandResult{0, "ok"} << 1;
        QTest::newRow("pin script fails") << "203.0.113.7" << QString(kWifiAndEthernet)
                                          << CommandResult{1, "New-NetRoute : access denied"} << 2;
        QTest::newRow("pin script without marker") << "203.0.113.7" << QString(kWifiAndEthernet) << CommandResult{0, ""} << 2;
        QTest::newRow("runner failure") << "203.0.113.7" << QString(kWifiAndEthernet)
                                        << CommandResult{-1, "timed out"} << 2;
    }
    void noPin()
    {
        QFETCH(QString, address);
        QFETCH(QString, listing);
        QFETCH(CommandResult, pinResult);
        QFETCH(int, scripts);
        test::FakeRunner fake;
        fake.on("powershell", kListing, CommandResult{0, listing}).on("powershell", kPin, pinResult);
        RouteManager routes(std::make_shared<PowerShellRouteTable>(fake.runner()));
        // The outer optional must be set, meaning the task finished; only the inner one, the pin,
        // is empty.
        const auto pin = test::runTask(routes.pinEndpointRoute(address));
        QVERIFY(pin);
        QVERIFY(!pin->has_value());
        QVERIFY(!routes.currentPin());
        QCOMPARE(fake.scripts().size(), scripts);
        // Every failure row produces the same line: a fixed prefix, the address, then a fixed
        // suffix.
        QCOMPARE(RouteManager::pinOutcomeLine(address, std::nullopt),
                 QString::fromUtf8("مسیر ثابت به ") + address + QString::fromUtf8(" گذاشته نشد"));
    }

    void pinningAgainRemovesTheOldPinFirst()
    {
        test::FakeRunner fake;
        fake.on("powershell", kListing, CommandResult{0, kWifiAndEthernet})
            .on("powershell", kPin, CommandResult{0, "ok"})
            .on("powershell", kUnpin, CommandResult{0, ""});
        RouteManager routes(std::make_shared<PowerShellRouteTable>(fake.runner()));
        QVERIFY(test::runTask(routes.pinEndpointRoute("203.0.113.7")).value_or(std::nullopt));
        fake.clearCalls();
        // Even a second attempt that cannot pin drops the old route first.
        QVERIFY(!test::runTask(routes.pinEndpointRoute("10.0.0.9")).value_or(std::nullopt));
        QCOMPARE(fake.scripts(), QStringList{routeScripts::unpinEndpoint("203.0.113.7")});
        QVERIFY(!routes.currentPin());
    }

    // With nothing pinned, unpinning runs nothing. After a pin, two unpins run the unpin script
    // once, even though it exits 1, and the pin is forgotten after the first call.
    void unpinRunsOnceAndForgetsEvenWhenItFails()
    {
        test::FakeRunner fake;
        fake.on("powershell", kListing, CommandResult{0, kWifiAndEthernet})
            .on("powershell", kPin, CommandResult{0, "ok"})
            .on("powershell", kUnpin, CommandResult{1, "Remove-NetRoute : failed"});
        RouteManager routes(std::make_shared<PowerShellRouteTable>(fake.runner()));
        QVERIFY(test::runVoidTask(routes.unpinEndpointRoute()));
        QCOMPARE(fake.calls().size(), 0); // nothing pinned, nothing run
        QVERIFY(test::runTask(routes.pinEndpointRoute("203.0.113.7")).value_or(std::nullopt));
        fake.clearCalls();
        QVERIFY(test::runVoidTask(routes.unpinEndpointRoute()));
        QVERIFY(test::runVoidTask(routes.unpinEndpointRoute()));
        QCOMPARE(fake.scripts(), QStringList{routeScripts::unpinEndpoint("203.0.113.7")});
        QVERIFY(!routes.currentPin());
    }

    void describeWritesOneLine_data()
    {
        QTest::addColumn<CommandResult>("result");
        QTest::addColumn<QString>("line");
        // The alias is trimmed. Whitespace-only output and exit code 1 with empty output both give
        // the same "unknown" line, while exit code -1 gives a failure line that includes the
        // runner's text.
        QTest::newRow("alias") << CommandResult{0, "Wi-Fi\r\n"} << QString::fromUtf8("مسیر به 203.0.113.7 از رابط: Wi-Fi");
        QTest::newRow("empty alias") << CommandResult{0, "  \r\n"} << QString::fromUtf8("مسیر به 203.0.113.7 از رابط: معلوم نشد");
        QTest::newRow("cmdlet error keeps only standard output") << CommandResult{1, ""}
                                                                 << QString::fromUtf8("مسیر به 203.0.113.7 از رابط: معلوم نشد");
        QTest::newRow("run failed") << CommandResult{-1, "powershell did not finish within 10000 ms"}
                                    << QString::fromUtf8("مسیر به 203.0.113.7 خوانده نشد: powershell did not finish within 10000 ms");
    }
    void describeWritesOneLine()
    {
        QFETCH(CommandResult, result);
        QFETCH(QString, line);
        test::TempDataDir dir;
        ConnectionLog log(dir.file("tunnel.log"));
        test::FakeRunner fake;
        fake.on("powershell", "Find-NetRoute", result);
        RouteManager routes(std::make_shared<PowerShellRouteTable>(fake.runner()));
        QVERIFY(test::runVoidTask(routes.describeEndpointRoute(log, "203.0.113.7")));
        QCOMPARE(fake.calls().size(), 1);
        const CommandRequest call = fake.calls().first();
        // The lookup runs with these exact arguments, a 10000 ms limit, and only standard output
        // captured.
        QCOMPARE(call.arguments, (QStringList{"-NoProfile", "-Command", routeScripts::findEndpointRoute("203.0.113.7")}));
        QCOMPARE(call.timeLimit.value_or(std::chrono::milliseconds(0)), std::chrono::milliseconds(10000));
        QCOMPARE(call.streams, CommandRequest::Streams::outputOnly);
        const QStringList lines = fileText(dir.file("tunnel.log")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        // Each log line has a prefix ending in " s  " before the message, so only the end of the
        // line is compared.
        QVERIFY2(lines.first().endsWith(" s  " + line), qPrintable(lines.first()));
    }

    void tunnelRouteThroughNetsh_data()
    {
        QTest::addColumn<CommandResult>("result");
        QTest::addColumn<bool>("added");
        // "The object already exists." with exit code 1 still counts as added. Any other exit code
        // 1, and -1 from the runner, does not.
        QTest::newRow("ok") << CommandResult{0, "Ok.\r\n"} << true;
        QTest::newRow("already exists") << CommandResult{1, "The object already exists.\r\n"} << true;
        QTest::newRow("other failure") << CommandResult{1, "  The filename, directory name is incorrect.\r\n"} << false;
        QTest::newRow("netsh missing") << CommandResult{-1, "execvp: No such file or directory"} << false;
    }
    void tunnelRouteThroughNetsh()
    {
        QFETCH(CommandResult, result);
        QFETCH(bool, added);
        test::FakeRunner fake;
        fake.on("netsh", "prefix=8\\.8\\.8\\.8/32", result);
        RouteManager routes(std::make_shared<PowerShellRouteTable>(fake.runner()));
        const auto outcome = test::runTask(routes.addTunnelRoute("8.8.8.8/32"));
        QVERIFY(outcome);
        QCOMPARE(outcome->added, added);
        QCOMPARE(fake.calls().size(), 1);
        QCOMPARE(fake.calls().first().arguments, routeScripts::addTunnelRouteArguments("8.8.8.8/32"));
        QCOMPARE(fake.calls().first().timeLimit.value_or(std::chrono::milliseconds(0)), std::chrono::milliseconds(10000));
        if (!added)
            QCOMPARE(outcome->failureDetail("8.8.8.8/32"),
                     QString::fromUtf8("مسیر 8.8.8.8/32 اضافه نشد: ") + result.output.trimmed());
    }

    // The real system runner is used, and only failure outcomes are checked: no pin, a "could not
    // read" log line, and a route that is not added but carries non-empty output.
    void onThisMachineTheSystemRunnerTakesTheFailurePaths()
    {
        test::TempDataDir dir;
        ConnectionLog log(dir.file("tunnel.log"));
        RouteManager routes(std::make_shared<PowerShellRouteTable>(CommandRunner::system()));
        QVERIFY(!test::runTask(routes.pinEndpointRoute("203.0.113.7")).value_or(std::nullopt));
        QVERIFY(test::runVoidTask(routes.describeEndpointRoute(log, "203.0.113.7")));
        QVERIFY(fileText(dir.file("tunnel.log")).contains(QString::fromUtf8(" خوانده نشد: ")));
        const auto outcome = test::runTask(routes.addTunnelRoute("8.8.8.8/32"));
        QVERIFY(outcome && !outcome->added && !outcome->output.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RouteManagerTest)
#include "route_manager_test.moc"
