#include "platform/linux/linux_service_control.h"
#include "support/full_disk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

using namespace velmora::platform;
using namespace std::chrono_literals;

namespace {

// A stand-in host: a shell that keeps running and shows the host's arguments.
QString hostCommand(const QString& onTerm)
{
    // The trap text goes inside single quotes: "exit 0" makes the shell end at TERM, and an empty
    // string makes it ignore TERM. The last three arguments shape it like a host command, with the
    // engine-service flag followed by a config path and a name.
    return QStringLiteral("\"/bin/sh\" \"-c\" \"echo host started >&2; trap '%1' TERM; while :; do sleep 0.05; done\" "
                          "\"--velmora-engine-service\" \"/tmp/velmora.conf\" \"velmora\"").arg(onTerm);
}

// Returns 0 when the pid file cannot be opened or does not hold a number, so a pid > 0 check shows
// that a real pid was recorded.
qint64 readPid(const LinuxServiceControl& control)
{
    QFile file(control.pidFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// A zombie counts as dead. The state letter sits two characters after the last ')' in
// /proc/<pid>/stat, and the last one is used because the command name in parentheses may itself
// hold a ')'. For "1234 (sh) S 1 ..." the last ')' is at index 8, so the letter read at index 10
// is 'S'.
bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

}

class LinuxServiceControlTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsADetachedHostAndStopsIt()
    {
        QTemporaryDir run;
        LinuxServiceControl control(run.path());
        // Success is an empty optional, hence the negation.
        QVERIFY(!control.createAndStart(hostCommand("exit 0")));
        const qint64 pid = readPid(control);
        QVERIFY(pid > 0);
        QVERIFY(alive(pid));
        // The host must lead its own session, so it is detached from the test's terminal and
        // process group.
        QVERIFY(::getsid(pid_t(pid)) != ::getsid(0)); // its own session
        QVERIFY(QTest::qWaitFor([&] { QFile log(control.logFilePath()); return log.open(QIODevice::ReadOnly) && log.readAll().contains("host started"); }));

        QElapsedTimer timer;
        timer.start();
        control.stopAndDelete();
        // The host exits at TERM, so a stop well under two seconds shows that no escalation wait
        // was spent.
        QVERIFY(timer.elapsed() < 2000);
        QVERIFY(!alive(pid));
        QVERIFY(!QFile::exists(control.pidFilePath()));
    }

    void theRunFolderAndItsFilesArePrivate()
    {
        QTemporaryDir run;
        LinuxServiceControl control(run.path());
        QVERIFY(!control.createAndStart(hostCommand("exit 0")));
        // 0x7077 keeps Qt's owner, group and other bits and drops the separate "user" bits, so the
        // comparisons below read as 0700 and 0600.
        const auto mode = [](const QString& path) { return QFileInfo(path).permissions() & QFileDevice::Permissions::fromInt(0x7077); };
        QCOMPARE(mode(run.path() + "/velmora"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(mode(control.pidFilePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(mode(control.logFilePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        control.stopAndDelete();
    }

    void aPidFileThatCannotBeWrittenFailsTheStart()
    {
        velmora::test::FullDisk disk;
        if (!disk.mounted())
            QSKIP("needs root to mount a small tmpfs");
        // The small tmpfs is filled before the start, so the host can be launched but its pid
        // cannot be recorded.
        LinuxServiceControl control(disk.path());
        QVERIFY(QDir().mkpath(disk.file("velmora")));
        disk.fill();
        const auto error = control.createAndStart(hostCommand("exit 0"));
        QVERIFY(error.has_value());
        // Neither an empty record nor a temporary copy is left behind.
        QVERIFY(!QFile::exists(control.pidFilePath()));
        // Hidden files are listed too, so a leftover temporary copy of the pid file would show up
        // here.
        QCOMPARE(QDir(disk.file("velmora")).entryList(QDir::Files | QDir::Hidden).filter(".pid"), QStringList());
    }

    void aHostThatIgnoresTheStopIsKilledAtTheLimit()
    {
        QTemporaryDir run;
        // A 600 ms limit between the stop request and ending the host by force.
        LinuxServiceControl control(run.path(), 600ms);
        QVERIFY(!control.createAndStart(hostCommand("")));
        const qint64 pid = readPid(control);
        QTest::qWait(200); // let the shell set its trap
        QElapsedTimer timer;
        timer.start();
        control.stopAndDelete();
        // 550 rather than 600 leaves slack for timer rounding, while still proving that the stop
        // waited for the limit instead of ending the host at once.
        QVERIFY(timer.elapsed() >= 550);
        QVERIFY(!alive(pid));
        QVERIFY(!QFile::exists(control.pidFilePath()));
    }

    void createReplacesARunningHost()
    {
        QTemporaryDir run;
        LinuxServiceControl control(run.path());
        QVERIFY(!control.createAndStart(hostCommand("exit 0")));
        const qint64 first = readPid(control);
        QVERIFY(!control.createAndStart(hostCommand("exit 0")));
        const qint64 second = readPid(control);
        // A new pid and a dead first host show that the old host was stopped rather than left
        // beside the new one.
        QVERIFY(second != first);
        QVERIFY(!alive(first));
        QVERIFY(alive(second));
        control.stopAndDelete();
        QVERIFY(!alive(second));
    }

    void stalePidFileIsHarmless_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The pid of the test process itself, which is alive but is not a host and must not be
        // stopped.
        QTest::newRow("not a host") << QByteArray::number(::getpid()); // this test itself
        QTest::newRow("gone") << QByteArray("4194303");
        QTest::newRow("garbage") << QByteArray("velmora");
        // Pid 1 must never be signalled, and the stop still removes the file.
        QTest::newRow("init") << QByteArray("1");
    }

    void stalePidFileIsHarmless()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir run;
        LinuxServiceControl control(run.path());
        QVERIFY(QDir().mkpath(run.path() + "/velmora"));
        QFile file(control.pidFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        control.stopAndDelete(); // this process survives
        QVERIFY(!QFile::exists(control.pidFilePath()));
    }

    void stopWithoutServiceDoesNothing()
    {
        QTemporaryDir run;
        LinuxServiceControl control(run.path());
        control.stopAndDelete();
        QVERIFY(!QFile::exists(control.pidFilePath()));
    }

    void refusesWhatIsNotAHostCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << QStringLiteral("ساخت سرویس شکست خورد (کد 22)");
        QTest::newRow("no host argument") << QStringLiteral("\"/bin/true\" \"x\"") << QStringLiteral("ساخت سرویس شکست خورد (کد 22)");
        QTest::newRow("missing program") << QStringLiteral("\"/nonexistent/velmora\" \"--velmora-engine-service\" \"c\" \"velmora\"")
                                         << QStringLiteral("اجرای سرویس شکست خورد");
    }

    void refusesWhatIsNotAHostCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, error);
        QTemporaryDir run;
        LinuxServiceControl control(run.path());
        const auto result = control.createAndStart(command);
        // Holds an error, and the texts below are compared verbatim as the Persian messages the
        // control returns.
        QVERIFY(result);
        QCOMPARE(result->text(), error);
        QVERIFY(!QFile::exists(control.pidFilePath()));
    }
};

QTEST_GUILESS_MAIN(LinuxServiceControlTest)
#include "linux_service_control_test.moc"
