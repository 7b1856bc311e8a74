// The sharing's start-up and exit steps: what they undo, from which record, and that the
// file ends up saying nothing is left.
#include "sharing/sharing_cleanup.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "support/coro_test.h"
#include "support/scripted_sharing.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {
// Checks SharingCleanup against scripted components that record every call as a string in
// script.calls. Each row builds a Rig holding a temporary directory, a state file, SharingValues
// and the script. Rows plant JSON in the state file or a session in the values, then run one of
// the start-up steps (undoDirectLeftover, undoWinNatLeftover, cleanUpLeftoverIcs) or exit steps
// (exitDirect, exitWinNat). They then compare the recorded calls, the values and the file's active
// flags. Members are declared in dependency order: the directory before the file whose path it
// provides, and the values before the script built on them.
struct Rig
{
    // The file's path lies inside the temporary directory, which is constructed first.
    Rig() : file(dir.filePath(QStringLiteral("console_direct.json"))) {}

    // Writes raw bytes to the path the state file reads, without going through update, so
    // malformed or non-object content can be planted. The QFile closes at the end of scope, so the
    // bytes are on disk before a clean-up runs.
    void write(const QByteArray& text)
    {
        QFile out(dir.filePath(QStringLiteral("console_direct.json")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    // Each call builds a new SharingCleanup on the rig's shared file and values.
    SharingCleanup cleanup() { return SharingCleanup(script.components(), file, values); }

    QTemporaryDir dir;
    SharingValues values{nullptr};
    SharingStateFile file;
    test::SharingScript script{values};
};
}

class SharingCleanupTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void directLeftover_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("gatewayStillThere");
        // The expected direct.tearDown string, if any. Rows with no usable adapter expect "-" in
        // its place, and "snapshot" appears only when the record held one.
        QTest::addColumn<QString>("tearDown"); // empty: none

        // A null array means nothing is written, so the file does not exist. An empty but non-null
        // array writes an empty file.
        QTest::newRow("missing file") << QByteArray() << false << QString();
        QTest::newRow("empty file") << QByteArray("") << false << QString();
        QTest::newRow("malformed file") << QByteArray("{\"active\": tru") << false << QString();
        QTest::newRow("not an object") << QByteArray("[true]") << false << QString();
        QTest::newRow("recorded set-up")
            << QByteArray(R"({"active":true,"adapter":"Ethernet 2","snapshot":{"forwarding":"Disabled","mtu":1500,"dhcp":"Enabled"}})")
            << false << QStringLiteral("direct.tearDown Ethernet 2 snapshot");
        // The record says the teardown finished, but the gateway is still on an interface. A
        // teardown still runs, this time without a snapshot.
        QTest::newRow("recorded teardown, gateway still on an interface")
            << QByteArray(R"({"active":false,"adapter":"Ethernet 2"})") << true << QStringLiteral("direct.tearDown Ethernet 2");
        QTest::newRow("recorded teardown") << QByteArray(R"({"active":false,"adapter":"Ethernet 2"})") << false << QString();
        // An object with no record plus a present gateway still gets a teardown, with no adapter.
        QTest::newRow("no record, gateway still on an interface") << QByteArray("{}") << true << QStringLiteral("direct.tearDown -");
    }

    void directLeftover()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, gatewayStillThere);
        QFETCH(QString, tearDown);

        Rig rig;
        // isNull tells the "missing file" row apart from the "empty file" row.
        if (!file.isNull())
            rig.write(file);
        if (gatewayStillThere)
            rig.script.localAddresses = QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("10.66.0.1")};
        SharingCleanup cleanup = rig.cleanup();
        QVERIFY(test::runVoidTask(cleanup.undoDirectLeftover()));

        // Only teardown calls are compared, because clean-up may also make other calls that these
        // rows do not constrain.
        QStringList tearDowns;
        for (const QString& call : std::as_const(rig.script.calls))
            if (call.startsWith(QStringLiteral("direct.tearDown")))
                tearDowns << call;
        QCOMPARE(tearDowns, tearDown.isEmpty() ? QStringList() : QStringList{tearDown});
        // After a teardown the file must record active as false, so the next start does not undo
        // it again.
        if (!tearDown.isEmpty())
            QCOMPARE(rig.file.load().value(QStringLiteral("active")), QJsonValue(false));
        QCOMPARE(rig.script.lines, QStringList()); // start-up components write nothing
    }

    void recordedAdapterMustBeAnExistingInterface_data()
    {
        QTest::addColumn<QString>("adapter");
        // When listed is false, interfaceNames returns nullopt, which stands for a failed listing.
        QTest::addColumn<bool>("listed"); // false: the listing fails
        QTest::addColumn<QString>("tearDown");

        QTest::newRow("existing") << "eth1" << true << "direct.tearDown eth1 snapshot";
        // "all", "default", a glob, a name that is not listed, loopback and a failed listing all
        // lose the adapter. The snapshot is still used in every one of those rows.
        QTest::newRow("every interface") << "all" << true << "direct.tearDown - snapshot";
        QTest::newRow("new interfaces") << "default" << true << "direct.tearDown - snapshot";
        QTest::newRow("a pattern") << "*" << true << "direct.tearDown - snapshot";
        QTest::newRow("not there") << "eth9" << true << "direct.tearDown - snapshot";
        QTest::newRow("loopback") << "lo" << true << "direct.tearDown - snapshot";
        QTest::newRow("no listing") << "eth1" << false << "direct.tearDown - snapshot";
    }

    void recordedAdapterMustBeAnExistingInterface()
    {
        QFETCH(QString, adapter);
        QFETCH(bool, listed);
        QFETCH(QString, tearDown);
        Rig rig;
        // The adapter is spliced into the JSON unescaped, which works because no row contains a
        // quote.
        rig.write(R"({"active":true,"adapter":")" + adapter.toUtf8()
                  + R"(","snapshot":{"forwarding":"Disabled","mtu":1500,"dhcp":"Enabled"}})");
        rig.script.interfaceNames = [listed]() -> std::optional<QStringList> {
            if (!listed)
                return std::nullopt;
            return QStringList{QStringLiteral("eth0"), QStringLiteral("eth1")};
        };
        SharingCleanup cleanup = rig.cleanup();
        QVERIFY(test::runVoidTask(cleanup.undoDirectLeftover()));
        // Exactly one call is allowed, with nothing else before or after it.
        QCOMPARE(rig.script.calls, QStringList{tearDown});
    }

    void winNatLeftoverIsUndoneOnlyWhenRecorded()
    {
        Rig rig;
        // A fractional MTU and a null dhcp still yield a snapshot teardown. The unrelated "direct"
        // key is there to show that an undo merges into the file rather than rewriting it.
        rig.write(R"({"winnatActive":true,"winnatAdapter":"Ethernet","winnatSnapshot":{"forwarding":"Enabled","mtu":1400.9,"dhcp":null},"direct":true})");
        SharingCleanup cleanup = rig.cleanup();
        QVERIFY(test::runVoidTask(cleanup.undoWinNatLeftover()));
        QCOMPARE(rig.script.calls, QStringList{QStringLiteral("winnat.tearDown Ethernet snapshot")});
        QCOMPARE(rig.file.load().value(QStringLiteral("winnatActive")), QJsonValue(false));
        QCOMPARE(rig.file.load().value(QStringLiteral("direct")), QJsonValue(true)); // other keys stay

        rig.script.calls.clear();
        // The file now says winnatActive is false, so a second run calls nothing.
        QVERIFY(test::runVoidTask(cleanup.undoWinNatLeftover()));
        QVERIFY(rig.script.calls.isEmpty());
    }

    void startUpStepsStartedTogetherLeaveBothUndone()
    {
        Rig rig;
        rig.write(R"({"active":true,"adapter":"A","winnatActive":true,"winnatAdapter":"B","address":"10.66.4.20"})");
        SharingCleanup cleanup = rig.cleanup();
        // Both tasks are obtained before either is run. Each must merge its own flag into the
        // file, so the second write keeps the first's active=false and the untouched address.
        auto direct = cleanup.undoDirectLeftover();
        auto winNat = cleanup.undoWinNatLeftover();
        QVERIFY(test::runVoidTask(std::move(direct)));
        QVERIFY(test::runVoidTask(std::move(winNat)));
        const QJsonObject stored = rig.file.load();
        QCOMPARE(stored.value(QStringLiteral("active")), QJsonValue(false));
        QCOMPARE(stored.value(QStringLiteral("winnatActive")), QJsonValue(false));
        QCOMPARE(stored.value(QStringLiteral("address")), QJsonValue(QStringLiteral("10.66.4.20")));
    }

    void leftoverPlainSharing_data()
    {
        QTest::addColumn<bool>("tunnelUp");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("tunnel gone, still shared")
            << false << true
            << QStringList{"dropLeftoverNatAndCheckTunnel", "tunnelIsSharedPublic", "disableAllIcs", "removeConsoleDnsAddress",
                           "resetConsoleMtus"};
        QTest::newRow("tunnel gone, nothing shared") << false << false
                                                     << QStringList{"dropLeftoverNatAndCheckTunnel", "tunnelIsSharedPublic"};
        // With the tunnel live, only the check runs and nothing is disabled.
        QTest::newRow("live tunnel") << true << true << QStringList{"dropLeftoverNatAndCheckTunnel"};
    }

    void leftoverPlainSharing()
    {
        QFETCH(bool, tunnelUp);
        QFETCH(bool, shared);
        QFETCH(QStringList, calls);
        Rig rig;
        rig.script.tunnelUp = tunnelUp;
        rig.script.sharedPublic = shared;
        SharingState state;
        state.adapter = QStringLiteral("Ethernet");
        rig.values.setCurrentSharing(state);
        SharingCleanup cleanup = rig.cleanup();
        QVERIFY(test::runVoidTask(cleanup.cleanUpLeftoverIcs()));
        QCOMPARE(rig.script.calls, calls);
        // The current sharing is cleared in every row, including the live-tunnel row.
        QVERIFY(!rig.values.currentSharing());
    }

    void exitStepsTearDownRunningSessions()
    {
        Rig rig;
        rig.values.setCurrentDirect(DirectSession{QStringLiteral("10.66.4.20"), QStringLiteral("Ethernet"),
                                                  ConsoleAllocation{}, InterfaceSnapshot{}, std::nullopt});
        rig.values.setCurrentWinNat(WinNatSession{QStringLiteral("LAN"), InterfaceSnapshot{}, ConsoleSettings{}, false, 0});
        rig.file.update({{QStringLiteral("active"), true}, {QStringLiteral("winnatActive"), true}});
        SharingCleanup cleanup = rig.cleanup();
        QVERIFY(test::runVoidTask(cleanup.exitDirect()));
        QVERIFY(test::runVoidTask(cleanup.exitWinNat()));
        // For each session, its watch stops before its teardown.
        QCOMPARE(rig.script.calls, (QStringList{"direct.stopWatch", "direct.tearDown Ethernet snapshot", "winnat.stopWatch",
                                                "winnat.tearDown LAN snapshot"}));
        QVERIFY(!rig.values.currentDirect());
        QVERIFY(!rig.values.currentWinNat());
        QCOMPARE(rig.file.load().value(QStringLiteral("active")), QJsonValue(false));
        QCOMPARE(rig.file.load().value(QStringLiteral("winnatActive")), QJsonValue(false));

        rig.script.calls.clear();
        // With no session left, exitDirect still stops the watch but tears nothing down.
        QVERIFY(test::runVoidTask(cleanup.exitDirect()));
        QCOMPARE(rig.script.calls, QStringList{QStringLiteral("direct.stopWatch")});
    }
};

QTEST_GUILESS_MAIN(SharingCleanupTest)
#include "sharing_cleanup_test.moc"
