// The sharing state file: what reads as empty, how updates merge, and the snapshot's form.
#include "sharing/interface_snapshot.h"
#include "sharing/sharing_state_file.h"
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace velmora;

// Checks SharingStateFile and the JSON form of InterfaceSnapshot. load() reads anything but a
// top-level JSON object as an empty object, and update() merges its keys over what load() returns.
// The merged result is written as compact JSON with mode 0600, leaving no other file in the
// directory. When a write fails on a full disk, update() returns false and the previous content
// stays; once space is back, updates succeed again. A state file built without a path makes update
// a no-op and load an empty object.
class SharingStateFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unreadableContentIsAnEmptyObject_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("malformed") << QByteArray("{\"direct\": tr");
        // Valid JSON that is not an object, such as an array or a number, counts as unreadable
        // just like broken text.
        QTest::newRow("array") << QByteArray("[{\"direct\":true}]");
        QTest::newRow("number") << QByteArray("42");
    }

    void unreadableContentIsAnEmptyObject()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("console_direct.json"));
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        SharingStateFile state(path);
        QCOMPARE(state.load(), QJsonObject());
        // An update over it starts from nothing.
        state.update({{QStringLiteral("winnat"), true}});
        QCOMPARE(state.load(), (QJsonObject{{QStringLiteral("winnat"), true}}));
    }

    void updatesMergeAndWriteCompactJson()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("console_direct.json"));
        SharingStateFile state(path);
        state.update({{QStringLiteral("direct"), true}, {QStringLiteral("address"), QStringLiteral("10.66.4.20")}});
        // "direct" is overwritten, "address" is kept from the first update, and "winnat" is added.
        state.update({{QStringLiteral("direct"), false}, {QStringLiteral("winnat"), true}});
        QCOMPARE(state.load(), (QJsonObject{{QStringLiteral("direct"), false},
                                            {QStringLiteral("address"), QStringLiteral("10.66.4.20")},
                                            {QStringLiteral("winnat"), true}}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The keys come out sorted (address, direct, winnat) whatever order they were inserted in,
        // because QJsonObject keeps its keys sorted.
        QCOMPARE(file.readAll(), QByteArray(R"({"address":"10.66.4.20","direct":false,"winnat":true})"));
        QCOMPARE(dir.path(), QFileInfo(path).absolutePath());
        // Only the state file remains, so any intermediate file used while writing is gone.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("console_direct.json")}); // no temp left
    }

    void aFullDiskKeepsTheUndoRecord()
    {
        test::FullDisk disk;
        if (!disk.mounted())
            QSKIP("needs root to mount a small tmpfs");
        const QString path = disk.file(QStringLiteral("console_direct.json"));
        SharingStateFile state(path);
        const QJsonObject record{{QStringLiteral("active"), true}, {QStringLiteral("adapter"), QStringLiteral("eth1")}};
        // update() returns true when the write succeeded.
        QVERIFY(state.update(record));
        const QByteArray before = contentOf(path);

        disk.fill();
        // A 4096-character value cannot fit on the filled disk. The update must fail while the
        // file, load() and the directory listing all stay as they were.
        QVERIFY(!state.update({{QStringLiteral("note"), QString(4096, QLatin1Char('x'))}}));
        QCOMPARE(contentOf(path), before);
        QCOMPARE(state.load(), record);
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("console_direct.json")});

        disk.release();
        // Once space is released, updates work again on the same object.
        QVERIFY(state.update({{QStringLiteral("active"), false}}));
        QCOMPARE(state.load().value(QStringLiteral("active")), QJsonValue(false));
    }

    void theFileIsPrivateWhateverTheUmask()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("console_direct.json"));
        // With umask 022 a default 0666 create would give 0644. The check below requires 0600
        // regardless.
        const auto previous = ::umask(022);
        SharingStateFile state(path);
        state.update({{QStringLiteral("direct"), true}});
        ::umask(previous);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask 07777 keeps the setuid, setgid and sticky bits as well, so any extra bit fails
        // the comparison.
        QCOMPARE(int(info.st_mode & 07777), 0600);
    }

    void unavailableFileDoesNothing()
    {
        SharingStateFile state(std::nullopt);
        state.update({{QStringLiteral("direct"), true}});
        QCOMPARE(state.load(), QJsonObject());
    }

    void snapshotReadsBack_data()
    {
        QTest::addColumn<QJsonValue>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("forwarding");
        // -1 in the mtu column means no MTU is expected.
        QTest::addColumn<int>("mtu"); // -1: none
        QTest::addColumn<QString>("dhcp");

        QTest::newRow("full") << QJsonValue(QJsonObject{{"forwarding", "Enabled"}, {"mtu", 1500}, {"dhcp", "Disabled"}})
                              << true << "Enabled" << 1500 << "Disabled";
        // 1384.9 reads as 1384, truncated rather than rounded.
        QTest::newRow("fractional mtu truncated") << QJsonValue(QJsonObject{{"mtu", 1384.9}}) << true << QString() << 1384
                                                  << QString();
        // Null fields read as absent, yet the object itself still counts as a snapshot.
        QTest::newRow("nulls") << QJsonValue(QJsonObject{{"forwarding", QJsonValue::Null}, {"mtu", QJsonValue::Null}})
                               << true << QString() << -1 << QString();
        // A JSON value that is not an object, including an undefined one, gives nullopt.
        QTest::newRow("not an object") << QJsonValue(QStringLiteral("Enabled")) << false << QString() << -1 << QString();
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << QString() << -1 << QString();
    }

    void snapshotReadsBack()
    {
        QFETCH(QJsonValue, json);
        QFETCH(bool, read);
        QFETCH(QString, forwarding);
        QFETCH(int, mtu);
        QFETCH(QString, dhcp);
        const auto snapshot = InterfaceSnapshot::fromJson(json);
        QCOMPARE(snapshot.has_value(), read);
        if (!snapshot)
            return;
        QCOMPARE(snapshot->forwarding.value_or(QString()), forwarding);
        QCOMPARE(snapshot->mtu.value_or(-1), mtu);
        QCOMPARE(snapshot->dhcp.value_or(QString()), dhcp);
        // Writing the snapshot out and reading it back must give an equal snapshot.
        QCOMPARE(InterfaceSnapshot::fromJson(snapshot->toJson()), snapshot);
    }

private:
    // Gives an empty array when the file cannot be opened.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QTEST_GUILESS_MAIN(SharingStateFileTest)
#include "sharing_state_file_test.moc"
