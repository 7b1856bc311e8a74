/*
 * Creates a network namespace named after the process id with the ip tool, moves the calling
 * thread into it through setns, and brings its loopback up; entered() reports whether all of that
 * worked. Before creating it, it deletes namespaces left by earlier runs whose process no longer
 * exists. The destructor deletes the namespace by name.
 */
#include "support/network_namespace.h"

#include <QDir>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>

namespace velmora::test {

namespace {
const QString kPrefix = QStringLiteral("velmora-e2e-");

int run(const QString& command)
{
    // std::system runs the command through the shell; 0 means it succeeded.
    return std::system(command.toLocal8Bit().constData());
}

// Namespaces of earlier runs that crashed before removing theirs.
void removeAbandoned()
{
    const QStringList names = QDir(QStringLiteral("/var/run/netns")).entryList({kPrefix + QLatin1Char('*')}, QDir::Files);
    for (const QString& name : names) {
        bool number = false;
        // The text after the prefix is the creating run's pid. kill with signal 0 failing with
        // ESRCH means no such process exists, so namespaces of live runs are kept.
        const int pid = name.mid(kPrefix.size()).toInt(&number);
        if (number && ::kill(pid, 0) < 0 && errno == ESRCH)
            run(QStringLiteral("ip netns del %1 2>/dev/null").arg(name));
    }
}
}

NetworkNamespace::NetworkNamespace()
    : m_name(kPrefix + QString::number(::getpid()))
{
    removeAbandoned();
    if (run(QStringLiteral("ip netns add %1").arg(m_name)) != 0) {
        std::fprintf(stderr, "ip netns add %s failed\n", qPrintable(m_name));
        return;
    }
    // The file that ip netns add bound gives a namespace handle that setns accepts.
    const int fd = ::open(qPrintable(QStringLiteral("/var/run/netns/") + m_name), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) < 0) {
        std::fprintf(stderr, "entering %s failed: %s\n", qPrintable(m_name), std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    ::close(fd);
    // The shell started here inherits the namespace just entered, so this raises the new
    // namespace's loopback.
    m_entered = run(QStringLiteral("ip link set lo up")) == 0;
    // The development backend runs real server nodes only inside a namespace made for a test.
    if (m_entered)
        qputenv("VELMORA_TEST_NAMESPACE", m_name.toUtf8());
}

NetworkNamespace::~NetworkNamespace()
{
    run(QStringLiteral("ip netns del %1 2>/dev/null").arg(m_name));
}

}
