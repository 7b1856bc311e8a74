/*
 * Builds a network namespace named after the process id, puts the backend address on its loopback,
 * links it to this namespace by one veth pair per given link (the far end carrying the link's
 * gateway), and then turns on IPv4 forwarding inside it. Each step runs the ip tool through run().
 * The first failure ends construction with m_error set and ready() false. startBackend() moves
 * only the calling thread into the namespace while the backend starts, and the destructor deletes
 * the namespace by name.
 */
#include "support/gateway_world.h"

#include "support/dev_server_fixture.h"

#include <QProcess>
#include <QThreadPool>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace velmora::test {

namespace {
struct Outcome
{
    int exitCode = -1;
    QString output;
};

// Runs the ip tool with stdout and stderr merged. A run that has not finished after 15 seconds
// gives the default Outcome (exit code -1, empty output), and a crashed run also reports -1.
Outcome run(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ip"), arguments);
    if (!process.waitForFinished(15000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}
}

GatewayWorld::GatewayWorld(const QList<Link>& links)
    : m_name(QStringLiteral("velmora-world-%1").arg(::getpid()))
{
    // The backend address goes on the namespace's loopback as a /32, so it is a local address of
    // the namespace alone.
    if (!ip({"netns", "add", m_name}) || !ip({"-n", m_name, "link", "set", "lo", "up"})
        || !ip({"-n", m_name, "addr", "add", QString::fromLatin1(kBackendHost) + "/32", "dev", "lo"}))
        return;
    for (const Link& link : links) {
        // Each far end is named after its link plus "-w", e.g. "phys0-w", and the "netns" option
        // creates it directly inside the namespace.
        const QString far = link.name + "-w";
        const QString prefix = link.address.section('/', 1);
        if (!ip({"link", "add", link.name, "type", "veth", "peer", "name", far, "netns", m_name})
            || !ip({"addr", "add", link.address, "dev", link.name}) || !ip({"link", "set", link.name, "up"})
            || !ip({"-n", m_name, "addr", "add", link.gateway + "/" + prefix, "dev", far})
            || !ip({"-n", m_name, "link", "set", far, "up"}))
            return;
    }
    // sysctl runs through "ip netns exec", so it sets forwarding in the namespace's network stack
    // and not in this one's.
    const Outcome forwarding = run({"netns", "exec", m_name, "sysctl", "-qw", "net.ipv4.ip_forward=1"});
    if (forwarding.exitCode != 0) {
        m_error = "forwarding in the world: " + forwarding.output;
        return;
    }
    m_ready = true;
}

GatewayWorld::~GatewayWorld()
{
    run({"netns", "del", m_name});
}

// Records the failing command line and its output in m_error, which the constructor leaves in
// place because it returns on the first failure.
bool GatewayWorld::ip(const QStringList& arguments)
{
    const Outcome result = run(arguments);
    if (result.exitCode != 0)
        m_error = "ip " + arguments.join(' ') + ": " + result.output;
    return result.exitCode == 0;
}

devserver::DevServerOptions GatewayWorld::backendOptions() const
{
    devserver::DevServerOptions options = DevServerFixture::testOptions();
    options.host = QHostAddress(QString::fromLatin1(kBackendHost));
    // The world fields are set only when a node engine is configured; otherwise only the host
    // differs from the ordinary test options.
    if (!options.nodeEngine.isEmpty()) {
        options.world = m_name;
        options.worldServes = false;
    }
    return options;
}

bool GatewayWorld::startBackend(DevServerFixture& backend)
{
    // The thread's own namespace is opened first as the way back; the world's handle comes from
    // the file that ip netns add binds the namespace to.
    const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int world = ::open(qPrintable("/run/netns/" + m_name), O_RDONLY | O_CLOEXEC);
    bool started = false;
    // setns switches only this thread's network namespace. The thread is switched back right after
    // start(), whatever start() returned, so the test carries on in its own namespace.
    if (home >= 0 && world >= 0 && ::setns(world, CLONE_NEWNET) == 0) {
        started = backend.start();
        ::setns(home, CLONE_NEWNET);
        if (!started)
            m_error = backend.error();
    } else {
        m_error = QStringLiteral("cannot enter the world");
    }
    if (home >= 0)
        ::close(home);
    if (world >= 0)
        ::close(world);
    // A worker thread made meanwhile would stay in the world, and whatever it started later
    // (the tunnel's host) with it.
    QThreadPool::globalInstance()->waitForDone();
    return started;
}

}
