// The system's resolver on Linux: a resolver file of the test's own (never the machine's)
// replaced and put back, and systemd-resolved's settings through a recording runner.
#include "platform/linux/linux_system_resolver.h"
#include "support/coro_test.h"
#include "support/fake_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace velmora;

namespace {

// A resolver file as a network manager might leave it. Its search and options lines must survive
// the change, while both nameserver lines give way to one.
const QByteArray kEarlier = "# from the network manager\nnameserver 192.0.2.53\nnameserver 192.0.2.54\n"
                            "search corp.example\noptions edns0 trust-ad\n";

// A missing file reads as "<absent>", so it never compares equal to an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

// Permissions are set after closing, so the umask at creation does not decide the final mode.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(bytes) == bytes.size());
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

// Uses lstat, so a link reports its own mode, and 0 means the file could not be stat'ed.
mode_t modeOf(const QString& path)
{
    struct stat state{};
    return ::lstat(QFile::encodeName(path).constData(), &state) == 0 ? (state.st_mode & 07777) : 0;
}

// A changed inode shows that the file was replaced by a new one rather than rewritten in place.
ino_t inodeOf(const QString& path)
{
    struct stat state{};
    return ::lstat(QFile::encodeName(path).constData(), &state) == 0 ? state.st_ino : 0;
}

// 0644: the owner may write and everyone may read.
const QFile::Permissions kShared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

}

class LinuxSystemResolverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test gets a fresh runner with no recorded calls and a fresh folder. Here "etc" holds
    // the resolver file and "tunnels" holds the kept copy.
    void init()
    {
        m_runner = test::FakeRunner();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_dir->filePath("etc")));
        QVERIFY(QDir().mkpath(m_dir->filePath("tunnels")));
    }

    void theFileNamesTheServerAndComesBackWhole()
    {
        writeFile(resolverFile(), kEarlier, kShared);
        const ino_t before = inodeOf(resolverFile());
        LinuxSystemResolver resolver(m_runner.runner(), places());

        QCOMPARE(test::runTask(resolver.pointAt("10.66.0.2")), std::optional<bool>(true));
        QCOMPARE(readFile(resolverFile()), LinuxSystemResolver::kMarker + "\nnameserver 10.66.0.2\n"
                                                                          "search corp.example\noptions edns0 trust-ad\n");
        QVERIFY(inodeOf(resolverFile()) != before); // replaced by a rename, never half written
        QCOMPARE(modeOf(resolverFile()) & 0444, mode_t(0444)); // every program may read it
        // The first change saves the untouched original.
        QCOMPARE(readFile(keptFile()), kEarlier);

        // Pointed elsewhere (the upstream took over): the first file stays the one kept.
        QCOMPARE(test::runTask(resolver.pointAt("9.9.9.9")), std::optional<bool>(true));
        QVERIFY(readFile(resolverFile()).contains("\nnameserver 9.9.9.9\nsearch corp.example\n"));
        QCOMPARE(readFile(keptFile()), kEarlier);

        QVERIFY(test::runVoidTask(resolver.flushCache()));
        QVERIFY(test::runVoidTask(resolver.restore()));
        QCOMPARE(readFile(resolverFile()), kEarlier);
        // Restoring also brings back the original 0644 mode.
        QCOMPARE(modeOf(resolverFile()), mode_t(0644));
        QVERIFY(!QFileInfo::exists(keptFile()));
        QVERIFY(test::runVoidTask(resolver.restore())); // nothing to put back: nothing changes
        QCOMPARE(readFile(resolverFile()), kEarlier);
        QVERIFY(m_runner.calls().isEmpty()); // without systemd-resolved no program runs
        // Only resolv.conf remains in etc, with no temporary or backup files left behind.
        QCOMPARE(QDir(m_dir->filePath("etc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"resolv.conf"});
    }

    void aLinkedFileComesBackAsTheSameLink()
    {
        writeFile(m_dir->filePath("stub-resolv.conf"), kEarlier, kShared);
        // resolv.conf is made a symbolic link, as on systems where it points at a stub file.
        QVERIFY(QFile::link(m_dir->filePath("stub-resolv.conf"), resolverFile()));
        LinuxSystemResolver resolver(m_runner.runner(), places());
        QCOMPARE(test::runTask(resolver.pointAt("127.0.0.1")), std::optional<bool>(true));
        // The change replaces the link with a regular file instead of writing through it.
        QVERIFY(!QFileInfo(resolverFile()).isSymLink());
        QCOMPARE(readFile(m_dir->filePath("stub-resolv.conf")), kEarlier); // the link's target is untouched
        QVERIFY(test::runVoidTask(resolver.restore()));
        // Restore recreates the link with its earlier target instead of writing the kept bytes as
        // a plain file.
        QVERIFY(QFileInfo(resolverFile()).isSymLink());
        QCOMPARE(QFileInfo(resolverFile()).symLinkTarget(), m_dir->filePath("stub-resolv.conf"));
    }

    // A run that ended without its take-down: the next start's resolver puts the file back.
    void theNextStartPutsBackWhatACrashLeft()
    {
        writeFile(resolverFile(), kEarlier, kShared);
        {
            // This instance goes out of scope without a restore. The next instance, built on the
            // same places, finds the kept copy and puts it back.
            LinuxSystemResolver crashed(m_runner.runner(), places());
            QCOMPARE(test::runTask(crashed.pointAt("10.66.0.2")), std::optional<bool>(true));
        }
        LinuxSystemResolver next(m_runner.runner(), places());
        QVERIFY(test::runVoidTask(next.restore()));
        QCOMPARE(readFile(resolverFile()), kEarlier);
        QVERIFY(!QFileInfo::exists(keptFile()));
    }

    void aFileAnotherProgramWroteMeanwhileStays()
    {
        writeFile(resolverFile(), kEarlier, kShared);
        LinuxSystemResolver resolver(m_runner.runner(), places());
        QCOMPARE(test::runTask(resolver.pointAt("10.66.0.2")), std::optional<bool>(true));
        // Another program rewrites the file after the change, and restore must keep that file
        // while still dropping the kept copy.
        const QByteArray theirs = "nameserver 192.0.2.99\n";
        writeFile(resolverFile(), theirs, kShared);
        QVERIFY(test::runVoidTask(resolver.restore()));
        QCOMPARE(readFile(resolverFile()), theirs);
        QVERIFY(!QFileInfo::exists(keptFile()));
    }

    void onlyAnAddressIsWritten()
    {
        writeFile(resolverFile(), kEarlier, kShared);
        LinuxSystemResolver resolver(m_runner.runner(), places());
        // A value with a line break could add lines of its own, so the whole call fails and
        // neither the resolver file nor a kept copy is written.
        QCOMPARE(test::runTask(resolver.pointAt("10.66.0.2\nnameserver 6.6.6.6")), std::optional<bool>(false));
        QCOMPARE(readFile(resolverFile()), kEarlier);
        QVERIFY(!QFileInfo::exists(keptFile()));
    }

    void withSystemdResolvedTheTunnelsLinkIsSetAndReverted()
    {
        writeFile(resolverFile(), kEarlier, kShared);
        // Any resolvectl call succeeds here.
        m_runner.on("resolvectl", ".", CommandResult{0, ""});
        SystemResolver::Places withResolved = places();
        withResolved.resolvedRuns = [] { return true; };
        LinuxSystemResolver resolver(m_runner.runner(), withResolved);
        QCOMPARE(test::runTask(resolver.pointAt("10.66.0.2")), std::optional<bool>(true));
        QVERIFY(test::runVoidTask(resolver.flushCache()));
        QVERIFY(test::runVoidTask(resolver.restore()));
        QStringList calls;
        for (const CommandRequest& call : m_runner.calls())
            calls << call.program + ' ' + call.arguments.join(' ');
        // The exact order: set the server, route every domain ("~.") through the link, flush, then
        // revert the link on restore.
        QCOMPARE(calls, (QStringList{"resolvectl dns velmora 10.66.0.2", "resolvectl domain velmora ~.",
                                     "resolvectl flush-caches", "resolvectl revert velmora"}));
        QCOMPARE(readFile(resolverFile()), kEarlier); // the file is resolved's, never ours
    }

    void aFailingResolvectlIsReported()
    {
        // resolvectl calls starting with "dns" fail with this message, while other calls succeed
        // through the rule below.
        m_runner.on("resolvectl", "^dns", CommandResult{1, "Failed to resolve interface \"velmora\""});
        m_runner.on("resolvectl", ".", CommandResult{0, ""});
        SystemResolver::Places withResolved = places();
        withResolved.resolvedRuns = [] { return true; };
        LinuxSystemResolver resolver(m_runner.runner(), withResolved);
        QCOMPARE(test::runTask(resolver.pointAt("10.66.0.2")), std::optional<bool>(false));
    }

private:
    QString resolverFile() const { return m_dir->filePath("etc/resolv.conf"); }
    QString keptFile() const { return m_dir->filePath("tunnels/velmora.resolv.conf"); }
    // By default systemd-resolved is reported as not running, so the file path is used, and tests
    // that want resolvectl override resolvedRuns.
    SystemResolver::Places places() const
    {
        SystemResolver::Places places;
        places.resolverFile = resolverFile();
        places.keptFile = keptFile();
        places.resolvedRuns = [] { return false; };
        return places;
    }

    // A pointer so that init can swap in a new temporary folder for each test, and the replaced
    // one is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    test::FakeRunner m_runner;
};

QTEST_GUILESS_MAIN(LinuxSystemResolverTest)
#include "linux_system_resolver_test.moc"
