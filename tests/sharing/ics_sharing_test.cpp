// The plain method on Windows: every script as the system is given it, the readers of their
// outputs, and the start and stop of cable sharing through PowerShell.
#include "sharing/powershell_ics_sharing.h"
#include "sharing/scripts/ics_readers.h"
#include "sharing/scripts/ics_scripts.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;

namespace {
// Same golden reader as in the hotspot test: the path comes from VELMORA_SOURCE_DIR, a missing
// file ends the run through qFatal, and the contents are decoded as UTF-8.
QString golden(const QString& name)
{
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") + "/tests/sharing/golden/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// Escaped fragments that select which script gets which answer. kDisable spans real newlines and
// the closing 'ok' line.
const QString kStart = QRegularExpression::escape("function Set-Share($name, $type)");
const QString kDisable = QRegularExpression::escape("if ($cfg.SharingEnabled) { $cfg.DisableSharing() }\n}\n'ok'");
}

class IcsSharingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every script must equal its golden file exactly. The scripts that take an adapter are
    // checked with "Ethernet 2". The assign-DNS golden covers the true flag, and the false variant
    // is checked only for its /24 prefix line.
    void scriptsAreExact()
    {
        const QString adapter = QStringLiteral("Ethernet 2");
        QCOMPARE(icsScripts::leftoverTunnelCheck(), golden("leftover_tunnel_check.ps1"));
        QCOMPARE(icsScripts::resetConsoleMtus(), golden("reset_console_mtus.ps1"));
        QCOMPARE(icsScripts::listAdapters(), golden("list_adapters.ps1"));
        QCOMPARE(icsScripts::tunnelSharedPublic(), golden("tunnel_shared_public.ps1"));
        QCOMPARE(icsScripts::icsStatus(), golden("ics_status.ps1"));
        QCOMPARE(icsScripts::dhcpPortOwner(), golden("dhcp_port_owner.ps1"));
        QCOMPARE(icsScripts::startCableIcs(adapter), golden("start_cable_ics.ps1"));
        QCOMPARE(icsScripts::stopCableIcs(adapter), golden("stop_cable_ics.ps1"));
        QCOMPARE(icsScripts::disableAllIcs(), golden("disable_all_ics.ps1"));
        QCOMPARE(icsScripts::removeConsoleDnsAddress(), golden("remove_console_dns_address.ps1"));
        QCOMPARE(icsScripts::assignConsoleDnsAddress("192.168.137.2", adapter, true), golden("assign_console_dns_address.ps1"));
        QCOMPARE(icsScripts::openConsoleDnsFirewall("C:\\Program Files\\Velmora\\velmora.exe"),
                 golden("open_console_dns_firewall.ps1"));
        QVERIFY(icsScripts::assignConsoleDnsAddress("192.168.137.1", adapter, false)
                    .contains("-PrefixLength 24 | Out-Null"));
    }

    // PowerShell single-quoted strings escape a quote by doubling it. A name carrying quotes and a
    // semicolon therefore stays one literal argument, and the command after the semicolon never
    // runs as its own statement.
    void outsideValuesStayInsideTheirQuotes()
    {
        const QString name = QStringLiteral("LAN'; Restart-Computer; '");
        QVERIFY(icsScripts::startCableIcs(name).contains("Set-Share 'LAN''; Restart-Computer; ''' 1"));
        QVERIFY(icsScripts::stopCableIcs(name).contains("-InterfaceAlias 'LAN''; Restart-Computer; ''' -NlMtu 1500"));
        QVERIFY(icsScripts::assignConsoleDnsAddress("192.168.137.1", name, false)
                    .contains("-InterfaceAlias 'LAN''; Restart-Computer; ''' -IPAddress '192.168.137.1'"));
        QVERIFY(icsScripts::openConsoleDnsFirewall("C:\\Users\\O'Brien\\velmora.exe").contains("-Program 'C:\\Users\\O''Brien\\velmora.exe'"));
    }

    // The entry named velmora with Desc Wintun is left out of the list. A lone object counts as a
    // list of one. Elements that are not objects are skipped, and an Up that is not a boolean
    // reads as false. Unparsable or blank output gives an empty list, and so does a non-zero exit
    // code, even when the JSON is valid.
    void adapterListing_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<bool>>("up");

        QTest::newRow("several") << 0
                                 << R"([{"Name":"Ethernet 2","Desc":"Realtek","Up":true},{"Name":"velmora","Desc":"Wintun","Up":true},{"Name":"Wi-Fi","Desc":"Intel","Up":false}])"
                                 << QStringList{"Ethernet 2", "Wi-Fi"} << QList<bool>{true, false};
        QTest::newRow("one object is a list of one") << 0 << "{\"Name\":\"Ethernet\",\"Desc\":\"Intel\",\"Up\":true}\r\n"
                                                     << QStringList{"Ethernet"} << QList<bool>{true};
        QTest::newRow("only the tunnel") << 0 << R"({"Name":"velmora","Desc":"Wintun","Up":true})" << QStringList()
                                         << QList<bool>();
        QTest::newRow("elements that are no object") << 0 << R"([1,"x",{"Name":"LAN","Up":2}])" << QStringList{"LAN"}
                                                     << QList<bool>{false};
        QTest::newRow("unparsable") << 0 << "Exception calling NetConnectionProps" << QStringList() << QList<bool>();
        QTest::newRow("empty") << 0 << "  \r\n" << QStringList() << QList<bool>();
        QTest::newRow("failed run") << 1 << R"({"Name":"Ethernet","Desc":"Intel","Up":true})" << QStringList()
                                    << QList<bool>();
    }

    // Reads the names and the up flags separately, in list order, so both the order and the
    // pairing of the two are checked.
    void adapterListing()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QStringList, names);
        QFETCH(QList<bool>, up);
        const QList<ShareableAdapter> adapters = icsReaders::adapters(CommandResult{exitCode, output});
        QStringList read;
        QList<bool> readUp;
        for (const ShareableAdapter& adapter : adapters) {
            read << adapter.name;
            readUp << adapter.up;
        }
        QCOMPARE(read, names);
        QCOMPARE(readUp, up);
    }

    void statusAndOwner_data()
    {
        QTest::addColumn<QString>("statusOutput");
        // A privateName of "-" in a row means the reader must return no status at all.
        QTest::addColumn<QString>("privateName"); // "-": none
        QTest::addColumn<bool>("privateUp");
        QTest::newRow("private side up") << R"({"Public":true,"Private":" Ethernet 2 ","Up":true})" << "Ethernet 2" << true;
        QTest::newRow("private side down") << R"({"Public":true,"Private":"Ethernet 2","Up":false})" << "Ethernet 2" << false;
        QTest::newRow("no private side") << R"({"Public":true,"Up":false})" << "" << false;
        QTest::newRow("tunnel not public") << R"({"Public":false,"Private":"Ethernet 2","Up":true})" << "-" << false;
        QTest::newRow("unparsable") << "Access denied" << "-" << false;
    }

    // The private name is trimmed, and a missing Private key gives an empty name. Public false, or
    // output that is not JSON, gives no status, even when a private side is named.
    void statusAndOwner()
    {
        QFETCH(QString, statusOutput);
        QFETCH(QString, privateName);
        QFETCH(bool, privateUp);
        const auto status = icsReaders::status(CommandResult{0, statusOutput});
        QCOMPARE(status.has_value(), privateName != "-");
        if (status) {
            QCOMPARE(status->privateName, privateName);
            QCOMPARE(status->up, privateUp);
        }
    }

    // dhcpOwner trims the process name and returns nothing for SvcHost or blank output.
    // shortErrorText returns the first trimmed line that is neither blank nor "ok", and an empty
    // string when no such line exists.
    void dhcpOwnerAndShortText()
    {
        QCOMPARE(icsReaders::dhcpOwner(CommandResult{0, "Tftpd64 DHCP Server\r\n"}), std::optional<QString>("Tftpd64 DHCP Server"));
        QCOMPARE(icsReaders::dhcpOwner(CommandResult{0, "SvcHost\r\n"}), std::nullopt);
        QCOMPARE(icsReaders::dhcpOwner(CommandResult{0, "  "}), std::nullopt);
        QVERIFY(icsReaders::sharedPublic(CommandResult{0, "yes\r\n"}));
        QVERIFY(!icsReaders::sharedPublic(CommandResult{0, "no"}));
        QCOMPARE(icsReaders::shortErrorText("\r\n ok \r\n  Access is denied.  \r\nmore"), QString("Access is denied."));
        QCOMPARE(icsReaders::shortErrorText("ok\r\n\r\n"), QString());
    }

    // A successful start runs exactly one script and returns the console settings for the given
    // DNS address. It records the adapter as a plain sharing and reports one line. It raises the
    // in-flight count to 1 and lowers it again to 0.
    void startSharesAndPublishes()
    {
        SharingValues values{nullptr};
        test::FakeRunner fake;
        fake.on("powershell", kStart, CommandResult{0, "ok\r\n"});
        QStringList lines;
        PowerShellIcsSharing ics(fake.runner(), [&](const QString& line) { lines << line; }, values, "C:\\velmora.exe");
        int mostInFlight = 0;
        QObject::connect(&values, &SharingValues::operationsChanged, [&](int n) { mostInFlight = qMax(mostInFlight, n); });

        const auto settings = test::runTask(ics.startCableIcs("Ethernet 2", "9.9.9.9"));
        QVERIFY(settings);
        QCOMPARE(*settings, ConsoleSettings::icsValues("9.9.9.9"));
        QCOMPARE(values.currentSharing()->adapter, std::optional<QString>("Ethernet 2"));
        QVERIFY(values.currentSharing()->isPlain());
        QCOMPARE(fake.scripts(), QStringList{icsScripts::startCableIcs("Ethernet 2")});
        QCOMPARE(lines, QStringList{QStringLiteral("اشتراک — اشتراک کابلی روی Ethernet 2…")});
        QCOMPARE(mostInFlight, 1);
        QCOMPARE(values.sharingOperationsInFlight(), 0);
    }

    // The start script exits 0 but prints no ok line, and that still counts as a failure. The
    // message and the reported line both use the first meaningful line of the output. The
    // disable-all script runs last, and nothing stays recorded as shared.
    void failedStartSwitchesSharingOffAndSaysWhy()
    {
        SharingValues values{nullptr};
        test::FakeRunner fake;
        fake.on("powershell", kStart, CommandResult{0, "\r\n  \r\nException from HRESULT: 0x80040201\r\nat line 12"})
            .on("powershell", kDisable, CommandResult{0, "ok"});
        QStringList lines;
        PowerShellIcsSharing ics(fake.runner(), [&](const QString& line) { lines << line; }, values, "C:\\velmora.exe");
        const auto error = test::runTaskExpectingThrow<SharingError>(ics.startCableIcs("Ethernet 2", "1.1.1.1"));
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("اشتراک برقرار نشد. Exception from HRESULT: 0x80040201"));
        QCOMPARE(fake.scripts().last(), icsScripts::disableAllIcs());
        QVERIFY(lines.contains(QStringLiteral("اشتراک — اشتراک کابلی نشد: Exception from HRESULT: 0x80040201")));
        QVERIFY(!values.currentSharing());
        QCOMPARE(values.sharingOperationsInFlight(), 0);
    }

    // A stop runs three scripts in a fixed order: disable all ICS, remove the console DNS address,
    // then the per-adapter stop. It also clears the recorded sharing. No line callback is passed
    // here.
    void stopPutsTheAdapterBack()
    {
        SharingValues values{nullptr};
        SharingState state;
        state.adapter = QStringLiteral("Ethernet 2");
        values.setCurrentSharing(state);
        test::FakeRunner fake;
        fake.setFallback(CommandResult{0, "ok"});
        PowerShellIcsSharing ics(fake.runner(), {}, values, "C:\\velmora.exe");
        QVERIFY(test::runVoidTask(ics.stopCableIcs("Ethernet 2")));
        QCOMPARE(fake.scripts(), (QStringList{icsScripts::disableAllIcs(), icsScripts::removeConsoleDnsAddress(),
                                              icsScripts::stopCableIcs("Ethernet 2")}));
        QVERIFY(!values.currentSharing());
    }

    // Each probe turns a failed run into an answer instead of throwing: an empty adapter list,
    // false, or an empty status. For icsStatus, the task's outer value is present while the status
    // inside it is empty.
    void probesTurnFailuresIntoEmptyAnswers()
    {
        SharingValues values{nullptr};
        test::FakeRunner fake; // every run fails
        PowerShellIcsSharing ics(fake.runner(), {}, values, "C:\\velmora.exe");
        QCOMPARE(test::runTask(ics.listAdapters()), std::optional<QList<ShareableAdapter>>(QList<ShareableAdapter>()));
        QCOMPARE(test::runTask(ics.tunnelIsSharedPublic()), std::optional<bool>(false));
        const auto status = test::runTask(ics.icsStatus());
        QVERIFY(status && !*status);
        QCOMPARE(test::runTask(ics.assignConsoleDnsAddress("192.168.137.1", "LAN", false)), std::optional<bool>(false));
        QCOMPARE(test::runTask(ics.openConsoleDnsFirewall()), std::optional<bool>(false));
        QCOMPARE(test::runTask(ics.dropLeftoverNatAndCheckTunnel()), std::optional<bool>(false));
    }
};

QTEST_GUILESS_MAIN(IcsSharingTest)
#include "ics_sharing_test.moc"
