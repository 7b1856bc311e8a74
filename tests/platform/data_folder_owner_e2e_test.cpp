// A privileged client over a data folder another local user can change: that user's links
// lead nowhere, and what that user owns or may write is refused, with a Persian reason.
// A second user is made for the run and removed afterwards.
#include "platform/atomic_file.h"
#include "platform/data_files.h"
#include "platform/private_files.h"
#include "sharing/sharing_state_file.h"
#include "support/program_run.h"
#include "support/temp_data_dir.h"
#include "tunnel/connection_log.h"
#include "tunnel/tunnel_config_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

int modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

bool giveTo(const QString& path, uid_t user)
{
    return ::lchown(QFile::encodeName(path).constData(), user, gid_t(-1)) == 0;
}

const QString kRefused = QStringLiteral("کاربرِ دیگری");

}

class DataFolderOwnerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to make a second user");
        m_name = QStringLiteral("vlm%1").arg(::getpid());
        const test::Run made = test::run("useradd", {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", m_name});
        if (made.exitCode != 0)
            QSKIP(qPrintable("useradd failed: " + made.output));
        const passwd* entry = ::getpwnam(m_name.toUtf8().constData());
        QVERIFY(entry);
        m_uid = entry->pw_uid;
    }

    void cleanupTestCase()
    {
        if (!m_name.isEmpty())
            test::run("userdel", {m_name});
    }

    void aFolderAnotherUserOwnsIsRefused()
    {
        // The usual "sudo -E" case: the data folder is the user's, the client root.
        test::TempDataDir data;
        QVERIFY(giveTo(data.path(), m_uid));
        QString error;
        QVERIFY(!platform::writeFileAtomically(data.file("settings.json"), "{}", error));
        QVERIFY2(error.contains(kRefused), qPrintable(error));
        QVERIFY(!platform::makePrivateFolder(data.file("tunnels"), error));
        QVERIFY(!QFileInfo::exists(data.file("tunnels")));
        SharingStateFile state(data.file("console_direct.json"));
        QVERIFY(!state.update({{"active", true}}));
        QVERIFY(!QFileInfo::exists(data.file("console_direct.json")));
    }

    void aFolderAnotherUserMayWriteIsRefused()
    {
        test::TempDataDir data;
        QVERIFY(QDir().mkpath(data.file("tunnels")));
        QVERIFY(::chmod(QFile::encodeName(data.file("tunnels")).constData(), 0777) == 0);
        QVERIFY_THROWS_EXCEPTION(ConfigWriteError, TunnelConfigWriter::write("velmora", "[Interface]\n"));
        QVERIFY(!QFileInfo::exists(data.file("tunnels/velmora.conf")));
    }

    void aFileAnotherUserOwnsIsRefused()
    {
        test::TempDataDir data;
        const QString path = data.file("console_direct.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"active":true,"adapter":"all"})");
        file.close();
        QVERIFY(giveTo(path, m_uid));
        const platform::DataFileRead read = platform::readDataFile(path, 4096);
        QCOMPARE(read.outcome, platform::DataFileRead::Outcome::failed);
        QVERIFY2(read.error.contains(kRefused), qPrintable(read.error));
        SharingStateFile state(path);
        QCOMPARE(state.load(), QJsonObject());
    }

    void theUsersLinksLeadNowhere()
    {
        // Links the user left (while the folder was theirs): the tunnels folder toward a root
        // folder, the log toward a file of the user's choice, and a value with a line break.
        test::TempDataDir data;
        QTemporaryDir rootFolder;
        QVERIFY(::chmod(QFile::encodeName(rootFolder.path()).constData(), 0755) == 0);
        const QString chosen = rootFolder.filePath("chosen");
        QVERIFY(QFile::link(rootFolder.path(), data.file("tunnels")));
        QVERIFY(QFile::link(chosen, data.file("tunnel.log")));
        QVERIFY(giveTo(data.file("tunnels"), m_uid));
        QVERIFY(giveTo(data.file("tunnel.log"), m_uid));

        QVERIFY_THROWS_EXCEPTION(ConfigWriteError, TunnelConfigWriter::write("velmora", "[Interface]\n"));
        ConnectionLog log(ConnectionLog::defaultFilePath());
        log.line("exit-1\nroot ALL=(ALL) NOPASSWD: ALL");
        QCOMPARE(modeOf(rootFolder.path()), 0755);
        QCOMPARE(QDir(rootFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!QFileInfo::exists(chosen));
    }

    void theClientsOwnFolderIsUsed()
    {
        // Root's own folder, with nobody else writing: everything works as usual.
        test::TempDataDir data;
        QString error;
        QVERIFY2(platform::makePrivateFolder(data.file("tunnels"), error), qPrintable(error));
        QVERIFY2(platform::writeFileAtomically(data.file("tunnels/velmora.conf"), "[Interface]\n", error),
                 qPrintable(error));
        QCOMPARE(modeOf(data.file("tunnels")), 0700);
        QCOMPARE(modeOf(data.file("tunnels/velmora.conf")), 0600);
    }

private:
    QString m_name;
    uid_t m_uid = 0;
};

QTEST_GUILESS_MAIN(DataFolderOwnerTest)
#include "data_folder_owner_e2e_test.moc"
