// The undo record read back at start: what the file may hold is only what could have been
// recorded; anything else is dropped with a log line and changes nothing.
#include "sharing/undo_record.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmora;

// Checks readUndoRecord, which takes the stored JSON object, a key set that picks which fields to
// read, an optional list of adapter names and a sink for log lines. It returns the record with
// each out-of-range snapshot field left empty.
class UndoRecordTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a stored snapshot and what must survive of it. The rows put the accepted MTU
    // range at 576 to 9000 inclusive, and require the forwarding and DHCP words to match exactly,
    // case included.
    void snapshotValuesOutsideTheKnownOnesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("snapshot");
        QTest::addColumn<QString>("forwarding"); // empty: dropped or absent
        QTest::addColumn<int>("mtu");            // -1: dropped or absent
        QTest::addColumn<QString>("dhcp");
        // The number of log lines expected, one per rejected field. The last row rejects both
        // forwarding and dhcp, so it expects 2.
        QTest::addColumn<int>("dropped");

        QTest::newRow("as recorded") << QByteArray(R"({"forwarding":"Enabled","mtu":1500,"dhcp":"Disabled"})")
                                     << "Enabled" << 1500 << "Disabled" << 0;
        QTest::newRow("lowest mtu") << QByteArray(R"({"mtu":576})") << QString() << 576 << QString() << 0;
        QTest::newRow("highest mtu") << QByteArray(R"({"mtu":9000})") << QString() << 9000 << QString() << 0;
        // One below the lowest accepted MTU is already rejected.
        QTest::newRow("mtu too small") << QByteArray(R"({"mtu":575})") << QString() << -1 << QString() << 1;
        QTest::newRow("mtu too large") << QByteArray(R"({"mtu":65536})") << QString() << -1 << QString() << 1;
        QTest::newRow("negative mtu") << QByteArray(R"({"mtu":-1})") << QString() << -1 << QString() << 1;
        QTest::newRow("unknown forwarding") << QByteArray(R"({"forwarding":"1; rm -rf /"})") << QString() << -1
                                            << QString() << 1;
        QTest::newRow("forwarding in another case") << QByteArray(R"({"forwarding":"enabled","dhcp":"yes"})")
                                                    << QString() << -1 << QString() << 2;
    }

    void snapshotValuesOutsideTheKnownOnesAreDropped()
    {
        QFETCH(QByteArray, snapshot);
        QFETCH(QString, forwarding);
        QFETCH(int, mtu);
        QFETCH(QString, dhcp);
        QFETCH(int, dropped);
        // The snapshot is nested under "snapshot" next to "active": true, the unprefixed keys that
        // UndoRecordKeys::direct() reads.
        const QJsonObject stored{{QStringLiteral("active"), true},
                                 {QStringLiteral("snapshot"), QJsonDocument::fromJson(snapshot).object()}};
        QStringList lines;
        const UndoRecord record =
            readUndoRecord(stored, UndoRecordKeys::direct(), std::nullopt, [&](const QString& line) { lines << line; });
        // A rejected field leaves the rest alone: the record stays active and keeps its snapshot
        // object even when its only field was dropped.
        QVERIFY(record.active);
        QVERIFY(record.snapshot);
        QCOMPARE(record.snapshot->forwarding.value_or(QString()), forwarding);
        QCOMPARE(record.snapshot->mtu.value_or(-1), mtu);
        QCOMPARE(record.snapshot->dhcp.value_or(QString()), dhcp);
        QCOMPARE(lines.size(), dropped);
    }

    // Names with spaces, parentheses and '#' are accepted. Rejected are all and default (also
    // All), wildcards, a quote, a line break, a path, an empty name and a leading space.
    void adapterNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ordinary");
        QTest::newRow("linux") << "enp3s0" << true;
        QTest::newRow("windows") << "vEthernet (Default Switch)" << true;
        QTest::newRow("numbered") << "Intel(R) Ethernet #2" << true;
        QTest::newRow("all") << "all" << false;
        QTest::newRow("All") << "All" << false;
        QTest::newRow("default") << "default" << false;
        QTest::newRow("star") << "*" << false;
        QTest::newRow("pattern") << "Ether*" << false;
        QTest::newRow("question mark") << "eth?" << false;
        QTest::newRow("quote") << "eth0\"" << false;
        QTest::newRow("line break") << "eth0\nall" << false;
        QTest::newRow("path") << "../all" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("padded") << " eth0" << false;
    }

    void adapterNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, ordinary);
        QCOMPARE(isOrdinaryAdapterName(name), ordinary);
    }

    // The stored object holds both the plain keys (inactive, eth0) and the winnat-prefixed ones.
    // Reading with UndoRecordKeys::winNat() must give only the prefixed values: active, eth1 and
    // an MTU of 1400.
    void winNatKeysAreReadApart()
    {
        const QJsonObject stored{{QStringLiteral("active"), false},
                                 {QStringLiteral("adapter"), QStringLiteral("eth0")},
                                 {QStringLiteral("winnatActive"), true},
                                 {QStringLiteral("winnatAdapter"), QStringLiteral("eth1")},
                                 {QStringLiteral("winnatSnapshot"), QJsonObject{{QStringLiteral("mtu"), 1400}}}};
        // eth1 is in the adapter list given here, and no log sink is passed.
        const UndoRecord record = readUndoRecord(stored, UndoRecordKeys::winNat(), QStringList{QStringLiteral("eth1")}, {});
        QVERIFY(record.active);
        QCOMPARE(record.adapter.value_or(QString()), QStringLiteral("eth1"));
        QCOMPARE(record.snapshot->mtu.value_or(-1), 1400);
    }
};

// Nothing here needs a GUI, so the runner starts a QCoreApplication.
QTEST_GUILESS_MAIN(UndoRecordTest)
#include "undo_record_test.moc"
