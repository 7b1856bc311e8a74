/*
 * Builds a Linux network namespace that holds test server addresses behind another namespace, the
 * node, by running ip and nft commands, and deletes it on destruction. The constructor links the
 * two namespaces with a veth pair and gives the node's end the first host address of the first
 * subnet. It then lets the node forward and masquerade onto that link, and adds the addresses and
 * a default route back through the node. inside() runs a function on the calling thread with the
 * server namespace entered.
 */
#include "support/server_behind_node.h"

#include "support/program_run.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <atomic>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace velmora::test {

namespace {
// Counts the objects made in this process so each namespace and each node-side link gets its own
// name.
std::atomic<int> g_made{0};
}

ServerBehindNode::ServerBehindNode(const QString& nodeNamespace, const QStringList& addresses)
    : m_node(nodeNamespace)
    , m_name(QStringLiteral("velmora-srv-%1-%2").arg(QCoreApplication::applicationPid()).arg(++g_made))
{
    const auto first = QHostAddress::parseSubnet(addresses.value(0));
    m_nodeSide = QHostAddress(first.first.toIPv4Address() & (~0u << (32 - first.second)) | 1).toString();
    const QString nodeLink = QStringLiteral("back%1").arg(g_made.load());
    const QList<QStringList> steps = {
        {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), m_name},
        {QStringLiteral("ip"), QStringLiteral("-n"), m_node, QStringLiteral("link"), QStringLiteral("add"), nodeLink,
         QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("front"),
         QStringLiteral("netns"), m_name},
        {QStringLiteral("ip"), QStringLiteral("-n"), m_node, QStringLiteral("addr"), QStringLiteral("add"),
         m_nodeSide + QLatin1Char('/') + QString::number(first.second), QStringLiteral("dev"), nodeLink},
        {QStringLiteral("ip"), QStringLiteral("-n"), m_node, QStringLiteral("link"), QStringLiteral("set"), nodeLink, QStringLiteral("up")},
        {QStringLiteral("ip"), QStringLiteral("-n"), m_name, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
        {QStringLiteral("ip"), QStringLiteral("-n"), m_name, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("front"), QStringLiteral("up")},
        {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_node, QStringLiteral("sysctl"), QStringLiteral("-qw"),
         QStringLiteral("net.ipv4.ip_forward=1")},
        {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_node, QStringLiteral("nft"),
         QStringLiteral("add table ip velmora_nat; add chain ip velmora_nat out { type nat hook postrouting priority 100; }; "
                        "add rule ip velmora_nat out oifname \"%1\" masquerade").arg(nodeLink)},
    };
    // Steps run in order, and the first one that fails stops the rest, leaving its command and
    // output in m_error with m_ready still false.
    for (const QStringList& step : steps) {
        const Run done = run(step.first(), step.mid(1));
        if (done.exitCode != 0) {
            m_error = step.join(QLatin1Char(' ')) + QStringLiteral(": ") + done.output;
            return;
        }
    }
    for (const QString& address : addresses) {
        const Run done = run(QStringLiteral("ip"), {QStringLiteral("-n"), m_name, QStringLiteral("addr"), QStringLiteral("add"),
                                                    address, QStringLiteral("dev"), QStringLiteral("front")});
        if (done.exitCode != 0) {
            m_error = done.output;
            return;
        }
    }
    const Run route = run(QStringLiteral("ip"), {QStringLiteral("-n"), m_name, QStringLiteral("route"), QStringLiteral("add"),
                                                 QStringLiteral("default"), QStringLiteral("via"), m_nodeSide});
    // Ready only when every step, every address and the default route succeeded.
    m_ready = route.exitCode == 0;
    if (!m_ready)
        m_error = route.output;
}

ServerBehindNode::~ServerBehindNode()
{
    // Only the server namespace is deleted; the nft table and the forwarding setting in the node's
    // namespace are left as they are.
    run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), m_name});
}

bool ServerBehindNode::inside(const std::function<void()>& work) const
{
    // setns moves only the calling thread, so the thread's own namespace is opened first so the
    // thread can return to it afterwards.
    const int own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int other = ::open(qPrintable(QStringLiteral("/var/run/netns/") + m_name), O_RDONLY | O_CLOEXEC);
    // If either namespace cannot be opened or entered, work is not run and false is returned.
    const bool entered = own >= 0 && other >= 0 && ::setns(other, CLONE_NEWNET) == 0;
    if (entered) {
        work();
        ::setns(own, CLONE_NEWNET);
    }
    if (own >= 0)
        ::close(own);
    if (other >= 0)
        ::close(other);
    return entered;
}

}
