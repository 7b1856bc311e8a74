// Files under the data folder: no link is followed at any step, modes are the private ones
// whatever the umask, and a failed write leaves what was there.
#include "platform/atomic_file.h"
#include "platform/data_files.h"
#include "platform/private_files.h"
#include "sharing/console_route_journal.h"
#include "sharing/sharing_state_file.h"
#include "support/temp_data_dir.h"
#include "tunnel/connection_log.h"
#include "tunnel/lease_note.h"
#include "tunnel/tunnel_config_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace velmora;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY only returns from this helper, so a failed open ends the helper without writing, and the
// later checks then fail.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Uses lstat, so a link is never followed. The mode keeps the setuid, setgid and sticky bits, and
// -1 means the path could not be stat'ed.
int modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Sets the umask for the scope.
struct Umask
{
    // umask returns the mask it replaces, which the destructor puts back so later tests see the
    // usual mask.
    explicit Umask(mode_t mask) : previous(::umask(mask)) { }
    ~Umask() { ::umask(previous); }
    mode_t previous;
};

}

class DataFilesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row runs one data-file operation on a path that is a symbolic link.
    void aLinkAsTheFileIsNeverFollowed_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("read") << "read";
        QTest::newRow("append") << "append";
        QTest::newRow("replace") << "replace";
        QTest::newRow("narrow") << "narrow";
        QTest::newRow("remove") << "remove";
    }

    void aLinkAsTheFileIsNeverFollowed()
    {
        QFETCH(QString, operation);
        test::TempDataDir data;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("target");
        put(target, "theirs");
        // ReadOwner, WriteOwner and ReadOther give 0604, an unusual mode, so any change to it by a
        // followed link shows up below.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        const QString link = data.file("settings.json");
        QVERIFY(QFile::link(target, link));

        QString error;
        if (operation == "read") {
            // A link reads as failed rather than missing, and it returns no bytes from the target.
            const platform::DataFileRead read = platform::readDataFile(link, 1024);
            QCOMPARE(read.outcome, platform::DataFileRead::Outcome::failed);
            QVERIFY(read.bytes.isEmpty());
        } else if (operation == "append") {
            QVERIFY(!platform::appendToDataFile(link, "mine\n", -1, error));
        } else if (operation == "replace") {
            // The link itself is replaced; what it led to stays as it was.
            QVERIFY(platform::writeFileAtomically(link, "mine", error));
            QVERIFY(!QFileInfo(link).isSymLink());
            QCOMPARE(contentOf(link), QByteArray("mine"));
        } else if (operation == "narrow") {
            // Narrowing a link is refused, so chmod never reaches the target.
            QVERIFY(!platform::makeFilePrivate(link, error));
        } else {
            // Removing succeeds by deleting the link itself, not what it points to.
            QVERIFY(platform::removeDataFile(link, error));
            QVERIFY(!QFileInfo(link).isSymLink());
        }
        // Whichever operation ran, the target keeps both its bytes and its 0604 mode.
        QCOMPARE(contentOf(target), QByteArray("theirs"));
        QCOMPARE(modeOf(target), 0604);
    }

    void aLinkedFolderIsNeverEntered()
    {
        // A "tunnels" link to another folder: the configuration is not written there and that
        // folder's mode is left alone.
        test::TempDataDir data;
        QTemporaryDir elsewhere;
        // 0705 is a mode no private folder would have, so the check at the end catches any
        // narrowing done through the link.
        QVERIFY(QFile::setPermissions(elsewhere.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                            | QFileDevice::ExeOther));
        QVERIFY(QFile::link(elsewhere.path(), data.file("tunnels")));

        QVERIFY_THROWS_EXCEPTION(ConfigWriteError, TunnelConfigWriter::write("velmora", "[Interface]\n"));
        // The lease note must not be written through the linked "tunnels" either, as the empty
        // listing and the nullopt read below show.
        LeaseNote::keep("lease-1");
        TunnelConfigWriter::remove("velmora");
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(modeOf(elsewhere.path()), 0705);
        QCOMPARE(LeaseNote::read(), std::nullopt);
    }

    void aLinkedLogIsNeverWritten()
    {
        test::TempDataDir data;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("chosen");
        // The link points at a file that does not exist yet, so creating it through the link would
        // show as the file appearing.
        QVERIFY(QFile::link(target, data.file("tunnel.log")));
        ConnectionLog log(ConnectionLog::defaultFilePath());
        log.line("exit-1");
        QVERIFY(!QFileInfo::exists(target));
        // Nothing is read back through the link either.
        QCOMPARE(log.readTail(), std::nullopt);
    }

    void filesAndFoldersArePrivateWhateverTheUmask()
    {
        test::TempDataDir data;
        // The data folder is made 0755 first, so its own mode cannot be what keeps the new entries
        // private.
        QVERIFY(QFile::setPermissions(data.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadOther | QFileDevice::ExeOther));
        // With umask 022 a plain create of 0666 would give 0644, so each 0600 and 0700 below shows
        // the mode was set explicitly.
        Umask mask(022);
        LeaseNote::keep("lease-1");
        SharingStateFile state(data.file("console_direct.json"));
        state.update({{"direct", true}});
        ConsoleRouteJournal journal(data.file("console_routes.json"));
        journal.record({"198.51.100.7"});
        ConnectionLog log(ConnectionLog::defaultFilePath());
        log.line("one");

        QCOMPARE(modeOf(data.file("tunnels")), 0700);
        QCOMPARE(modeOf(LeaseNote::path()), 0600);
        QCOMPARE(modeOf(data.file("console_direct.json")), 0600);
        QCOMPARE(modeOf(data.file("console_routes.json")), 0600);
        QCOMPARE(modeOf(data.file("tunnel.log")), 0600);
        QCOMPARE(LeaseNote::read(), std::optional<QString>("lease-1"));
    }

    void existingFoldersAndFilesAreNarrowedOnTheirHandles()
    {
        test::TempDataDir data;
        QVERIFY(QDir().mkpath(data.file("tunnels")));
        // Qt's 0x7755 sets the owner and user bits to rwx and the group and other bits to r-x,
        // giving a 0755 folder that must narrow to 0700.
        QVERIFY(QFile::setPermissions(data.file("tunnels"), QFileDevice::Permissions(0x7755)));
        put(data.file("tunnel.log"), "old\n");
        // 0x6644 gives 0644, and the append must narrow the file to 0600 while keeping what it
        // already held.
        QVERIFY(QFile::setPermissions(data.file("tunnel.log"), QFileDevice::Permissions(0x6644)));
        QString error;
        QVERIFY2(platform::makePrivateFolder(data.file("tunnels"), error), qPrintable(error));
        QVERIFY2(platform::appendToDataFile(data.file("tunnel.log"), "new\n", -1, error), qPrintable(error));
        QCOMPARE(modeOf(data.file("tunnels")), 0700);
        QCOMPARE(modeOf(data.file("tunnel.log")), 0600);
        QCOMPARE(contentOf(data.file("tunnel.log")), QByteArray("old\nnew\n"));
    }

    void readingKnowsMissingFromFailed()
    {
        test::TempDataDir data;
        QCOMPARE(platform::readDataFile(data.file("none.json"), 10).outcome, platform::DataFileRead::Outcome::missing);
        // A missing parent folder also counts as missing, not as failed.
        QCOMPARE(platform::readDataFile(data.file("no/such/folder.json"), 10).outcome,
                 platform::DataFileRead::Outcome::missing);
        put(data.file("big.json"), QByteArray(11, 'x'));
        // 11 bytes against a limit of 10 gives tooLarge.
        QCOMPARE(platform::readDataFile(data.file("big.json"), 10).outcome, platform::DataFileRead::Outcome::tooLarge);
        QVERIFY(QDir().mkpath(data.file("folder.json")));
        // A folder under the file's name is failed, not missing.
        QCOMPARE(platform::readDataFile(data.file("folder.json"), 10).outcome, platform::DataFileRead::Outcome::failed);
        // The limit is inclusive, so 11 bytes with a limit of 11 read whole.
        const platform::DataFileRead read = platform::readDataFile(data.file("big.json"), 11);
        QVERIFY(read.ok());
        QCOMPARE(read.bytes, QByteArray(11, 'x'));
    }
};

QTEST_GUILESS_MAIN(DataFilesTest)
#include "data_files_test.moc"
