/*
 * Tests that the tunnel config writer stores each tunnel's text as `<data
 * dir>/tunnels/<name>.conf`, creating the folder when it builds the path. Rewriting a name
 * replaces the file with the exact UTF-8 bytes, readable and writable by the owner only, in a
 * folder closed to group and others. A failed write throws `ConfigWriteError`, keeps the previous
 * contents and leaves no extra files behind. `remove` stays silent when the file is missing and
 * only logs when it cannot delete it.
 */
#include "support/full_disk.h"
#include "support/temp_data_dir.h"
#include "tunnel/tunnel_config_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class TunnelConfigWriterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pathIsInTheTunnelsFolder()
    {
        // The writer's data root becomes this temporary folder, as the comparison below shows.
        test::TempDataDir dir;
        const QString path = TunnelConfigWriter::path("velmora");
        QCOMPARE(QDir::fromNativeSeparators(path), dir.path() + "/tunnels/velmora.conf");
        // Asking only for the path already creates the tunnels folder.
        QVERIFY(QFileInfo(dir.file("tunnels")).isDir());
    }

    void writeReplacesTheFileAndKeepsItPrivate()
    {
        test::TempDataDir dir;
        const QString first = TunnelConfigWriter::write("velmora", "[Interface]\nold\n");
        const QString text = QString::fromUtf8("[Interface]\nI1   = <b 0x01>\nنام\n");
        const QString path = TunnelConfigWriter::write("velmora", text);
        QCOMPARE(path, first);
        QCOMPARE(readAll(path), text.toUtf8());
        // The `User` bits are masked out so that only the `Owner` bits remain; the result must be
        // exactly owner read plus owner write, meaning no group or other bits are set.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const auto folderAccess = QFileInfo(dir.file("tunnels")).permissions();
        // Group and others may neither list the folder nor, for others, pass through it.
        QVERIFY(!(folderAccess & (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::ExeOther)));
        // Nothing but the file is left in the folder (no temporary copies).
        QCOMPARE(QDir(dir.file("tunnels")).entryList(QDir::Files | QDir::Hidden), QStringList{"velmora.conf"});
    }

    void aFullDiskKeepsThePreviousFile()
    {
        test::FullDisk disk;
        if (!disk.mounted())
            QSKIP("needs root to mount a small tmpfs");
        // Points the data root at the small tmpfs so that the second write runs out of space.
        qputenv("VELMORA_DATA_DIR", disk.path().toUtf8());
        const QString path = TunnelConfigWriter::write("velmora", "[Interface]\nold\n");
        disk.fill();
        // Once the disk is full, replacing the file must throw rather than leave a truncated file.
        QVERIFY_THROWS_EXCEPTION(ConfigWriteError, TunnelConfigWriter::write("velmora", "[Interface]\nnew\n"));
        // Cleared before the checks so that a failing comparison does not leave the variable set
        // for later tests.
        qunsetenv("VELMORA_DATA_DIR");
        // The old bytes survive and no side file is left, so a failed write neither truncates the
        // target nor leaves a partial copy.
        QCOMPARE(readAll(path), QByteArray("[Interface]\nold\n"));
        QCOMPARE(QDir(disk.file("tunnels")).entryList(QDir::Files | QDir::Hidden), QStringList{"velmora.conf"});
    }

    void unwritableFolderThrows()
    {
        test::TempDataDir dir;
        // A plain file takes the folder's name, so the writer cannot create `tunnels` as a
        // directory.
        QFile blocker(dir.file("tunnels"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        bool threw = false;
        try {
            TunnelConfigWriter::write("velmora", "x");
        } catch (const ConfigWriteError& error) {
            // Catching the exception is not enough: it must also carry a non-empty message.
            threw = QString::fromUtf8(error.what()).size() > 0;
        }
        QVERIFY(threw);
    }

    void removeDeletesAndNeverThrows()
    {
        test::TempDataDir dir;
        TunnelConfigWriter::remove("velmora"); // missing: nothing happens, nothing logged
        const QString path = TunnelConfigWriter::write("velmora", "x");
        TunnelConfigWriter::remove("velmora");
        QVERIFY(!QFileInfo::exists(path));

        // A folder in the file's place cannot be removed as a file: logged only.
        QVERIFY(QDir().mkpath(dir.file("tunnels/velmora.conf/inner")));
        // The test fails unless an info message starting with this prefix is logged.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QString::fromUtf8("^فایل کانفیگ موقت پاک نشد: ")));
        TunnelConfigWriter::remove("velmora");
        // The directory is left in place; `remove` only logs and does not throw.
        QVERIFY(QFileInfo(dir.file("tunnels/velmora.conf")).isDir());
    }
};

QTEST_GUILESS_MAIN(TunnelConfigWriterTest)
#include "tunnel_config_writer_test.moc"
