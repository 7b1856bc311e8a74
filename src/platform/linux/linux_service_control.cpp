/*
 * Runs the engine host as a detached process and tracks it through a pid file in a private folder
 * under the run folder. createAndStart first stops any earlier host, then prepares the folder and
 * log, launches the command and records its pid. isRunning and stopAndDelete read that record
 * through recordedHost, which only accepts a pid whose current command line still names this
 * service's host. Stopping sends TERM, waits up to the stop limit, then sends KILL.
 */
#include "platform/linux/linux_service_control.h"

#include "platform/atomic_file.h"
#include "platform/private_files.h"
#include "platform/linux/run_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>

namespace velmora::platform {

namespace {

const QString kHostArgument = QString::fromLatin1(ServiceControl::kHostArgument);

// The process's arguments, or empty when it is gone.
QStringList argumentsOf(qint64 pid)
{
    // cmdline holds the arguments, each one ended by a NUL byte.
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray& part : file.readAll().split('\0'))
        arguments << QString::fromLocal8Bit(part);
    // The final NUL leaves an empty last part: "a\0b\0" splits into "a", "b" and "", and that last
    // empty part is dropped.
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast();
    return arguments;
}

bool isGone(qint64 pid)
{
    // Signal 0 only probes. ESRCH means no such process; any other outcome, including EPERM, falls
    // through to the stat check.
    if (::kill(pid_t(pid), 0) < 0 && errno == ESRCH)
        return true;
    // A host that has exited but is not yet reaped counts as stopped.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // An unreadable stat file means the process vanished between the two probes.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may itself contain spaces or ')', so the state letter is
    // looked for two characters past the last ')'. In "123 (host) Z ..." that letter is Z.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

bool waitUntilGone(qint64 pid, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!isGone(pid)) {
        if (timer.elapsed() >= limit.count())
            return false;
        // Polls every 50 ms and blocks the calling thread; the 10 s default allows about 200
        // probes.
        QThread::msleep(50);
    }
    return true;
}

}

std::shared_ptr<ServiceControl> makeServiceControl()
{
    return std::make_shared<LinuxServiceControl>(runFolder());
}

LinuxServiceControl::LinuxServiceControl(QString folder, std::chrono::milliseconds stopLimit)
    : m_folder(std::move(folder)), m_stopLimit(stopLimit)
{
}

QString LinuxServiceControl::pidFilePath() const
{
    return m_folder + QStringLiteral("/velmora/") + QLatin1String(kServiceName) + QStringLiteral(".pid");
}

QString LinuxServiceControl::logFilePath() const
{
    return m_folder + QStringLiteral("/velmora/") + QLatin1String(kServiceName) + QStringLiteral(".log");
}

std::optional<ServiceControlError> LinuxServiceControl::createAndStart(const QString& commandLine)
{
    // Starting always replaces a previous host first.
    stopAndDelete();
    const QString folder = QFileInfo(pidFilePath()).path();
    QString error;
    if (!makePrivateFolder(folder, error))
        return ServiceControlError{QStringLiteral("باز کردن Service Control Manager شکست خورد"), EACCES};
    // The host's log is made here, the user's own, before the host writes to it.
    QFile log(logFilePath());
    // The log is opened only to create or empty it, then narrowed to the owner.
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        makeFilePrivate(logFilePath(), error);
    log.close();
    const QStringList parts = QProcess::splitCommand(commandLine);
    // At least the program plus one argument is needed, and the host argument must be present so
    // that recordedHost can later recognise the process.
    if (parts.size() < 2 || !parts.contains(kHostArgument))
        return ServiceControlError{QStringLiteral("ساخت سرویس شکست خورد"), EINVAL};

    QProcess host;
    host.setProgram(parts.first());
    host.setArguments(parts.mid(1));
    host.setStandardInputFile(QProcess::nullDevice());
    host.setStandardOutputFile(QProcess::nullDevice());
    // Standard error is appended to the log prepared above, which is truncated again at launch.
    host.setStandardErrorFile(logFilePath(), QIODevice::Truncate);
    // The root folder as working directory, so the host does not keep the caller's folder as its
    // own.
    host.setWorkingDirectory(QStringLiteral("/"));
    qint64 pid = 0;
    // A pid of zero or less would not name one process, so it counts as a failed launch.
    if (!host.startDetached(&pid) || pid <= 0)
        return ServiceControlError{QStringLiteral("اجرای سرویس شکست خورد"), 0};

    // The pid is stored as decimal text with a newline, for example "4321\n", and recordedHost
    // trims it when reading it back.
    if (!writeFileAtomically(pidFilePath(), QByteArray::number(pid) + '\n', error)) {
        // Without the record nobody could stop it later.
        ::kill(pid_t(pid), SIGKILL);
        return ServiceControlError{QStringLiteral("ساخت سرویس شکست خورد"), 0};
    }
    return std::nullopt;
}

// The host the pid file names, when that process is still one of ours; else 0.
qint64 LinuxServiceControl::recordedHost() const
{
    QFile pidFile(pidFilePath());
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    bool number = false;
    const qint64 pid = pidFile.readAll().trimmed().toLongLong(&number);
    // The pid may have been reused by now: only a host of this service counts.
    const QStringList arguments = number && pid > 1 ? argumentsOf(pid) : QStringList();
    // The command line must also end with the service name; the contains check guards last()
    // against an empty list.
    const bool isOurHost = arguments.contains(kHostArgument) && arguments.last() == QLatin1String(kServiceName);
    return isOurHost ? pid : 0;
}

bool LinuxServiceControl::isRunning()
{
    const qint64 pid = recordedHost();
    return pid > 0 && !isGone(pid);
}

void LinuxServiceControl::stopAndDelete()
{
    // Without a pid file nothing is stopped.
    if (!QFile::exists(pidFilePath()))
        return;
    const qint64 pid = recordedHost();
    const bool isOurHost = pid > 0;
    // If TERM cannot be sent, for example because the process is already gone, there is no wait.
    if (isOurHost && ::kill(pid_t(pid), SIGTERM) == 0 && !waitUntilGone(pid, m_stopLimit)) {
        ::kill(pid_t(pid), SIGKILL);
        // After KILL, up to two more seconds are waited, and the result is not checked.
        waitUntilGone(pid, std::chrono::seconds(2));
    }
    // The record is removed in every case, including when its pid was not one of our hosts.
    QFile::remove(pidFilePath());
}

}
