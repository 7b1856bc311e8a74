// The console's DNS: the name server's listener on the console side, the routes a console
// needs early, and keeping the listener working while sharing runs.
#include "sharing/console_sharing.h"

#include "sharing/console_name_server.h"
#include "sharing/console_route_journal.h"
#include "sharing/sharing_values.h"

#include <QPointer>

namespace velmora {

namespace {
// Shown as the console DNS in direct sharing once the direct listener is up.
const QString kDirectGateway = QStringLiteral("10.66.0.1");

// Built outside the coroutines: this compiler mis-builds braced lists inside them.
QStringList dnsCandidates()
{
    // Tried in this order: the host's address on the plain network first, then .2.
    return {QStringLiteral("192.168.137.1"), QStringLiteral("192.168.137.2")};
}
}

QCoro::Task<std::optional<QString>> ConsoleSharing::startConsoleDns(QString adapter)
{
    // A local copy, so a name server handed in later does not change this run.
    const auto server = m_inputs.nameServer;
    if (!server)
        co_return std::nullopt;
    QPointer self(this);
    const auto ics = m_ics;
    // 1.
    server->dropConsoleListeners();
    // 2.
    const QStringList candidates = dnsCandidates();
    for (const QString& candidate : candidates) {
        // Each candidate goes through four steps: the address on the adapter, a listener, the
        // firewall rule and a self-test. A failed address, listener or self-test moves on to the
        // next candidate; a failed firewall rule ends the whole attempt with no address.
        if (!co_await ics->assignConsoleDnsAddress(candidate, adapter, candidate == candidates.last())) {
            ics->log(candidate + QStringLiteral(" روی ") + adapter + QStringLiteral(" ننشست"));
            continue;
        }
        if (!co_await server->addConsoleListener(candidate)) {
            ics->log(candidate + QStringLiteral(" گرفته است؛ گوش دادن روی آن نشد"));
            continue;
        }
        if (!co_await ics->openConsoleDnsFirewall()) {
            ics->log(QStringLiteral("قاعدهی فایروالِ DNS کنسول ننشست"));
            co_return std::nullopt;
        }
        if (co_await server->selfTest(candidate)) {
            ics->log(QStringLiteral("نامسرورِ کنسول روی ") + candidate);
            // Prewarming runs detached and only while the controller still exists.
            if (self)
                startDetached(prewarmOnce(server));
            co_return candidate;
        }
        ics->log(candidate + QStringLiteral(" گوش میدهد ولی پرسوجو به آن نمیرسد"));
        // A listener that does not answer is dropped before the next candidate is tried.
        server->dropConsoleListeners();
    }
    // 3.
    ics->log(QStringLiteral("نامسرورِ کنسول بالا نیامد"));
    co_return std::nullopt;
}

QCoro::Task<> ConsoleSharing::prewarmOnce(std::shared_ptr<ConsoleNameServer> server)
{
    // Runs once per name server identity, so only a rebuilt connection's new server is prewarmed
    // again.
    if (m_prewarmedFor == server->identity())
        co_return;
    m_prewarmedFor = server->identity();
    const auto ics = m_ics;
    // Addresses the journal kept are reopened first, then the names are prewarmed; both counts are
    // logged.
    const QStringList learned = m_journal.load();
    if (!learned.isEmpty()) {
        const int reopened = co_await server->reopenAddresses(learned);
        ics->log(QStringLiteral("مسیرهای نشستِ قبلِ کنسول: ") + QString::number(reopened) + QStringLiteral(" مسیر از ")
                 + QString::number(learned.size()) + QStringLiteral(" نشانی"));
    }
    const int warmed = co_await server->prewarmConsoleNames();
    ics->log(QStringLiteral("پیشگرمِ PSN: ") + QString::number(warmed) + QStringLiteral(" مسیر باز شد"));
}

QCoro::Task<> ConsoleSharing::ensureConsoleDns()
{
    QPointer self(this);
    const auto server = m_inputs.nameServer;
    if (!m_values.currentDirect()) {
        std::optional<QString> adapter;
        if (m_hotspot)
            adapter = m_hotspot->adapter;
        else if (m_selected)
            adapter = m_selected->name;
        std::optional<QString> current;
        if (server && !server->consoleAddresses().isEmpty())
            current = server->consoleAddresses().constFirst();
        // Without a name server or an adapter, only whatever listener is already held is reported.
        if (!server || !adapter) {
            m_consoleDns = current;
            publish();
            co_return;
        }
        m_dnsStarting = true;
        publish();
        // A listener that passes its self-test is kept; startConsoleDns runs only when there is
        // none or it fails.
        if (!current || !co_await server->selfTest(*current)) {
            if (self)
                current = co_await startConsoleDns(*adapter);
        }
        if (!self)
            co_return;
        m_dnsStarting = false;
        // m_dnsStarting is cleared either way; the address is shown only while the screen is open.
        if (m_open)
            m_consoleDns = current;
        publish();
        co_return;
    }
    if (!server) {
        m_consoleDns.reset();
        publish();
        co_return;
    }
    const auto direct = m_direct;
    m_dnsStarting = true;
    publish();
    // In direct sharing the direct component owns the listener; success shows the direct gateway.
    const bool listening = co_await direct->ensureDirectListener(server);
    if (!self)
        co_return;
    m_dnsStarting = false;
    if (m_open)
        m_consoleDns = listening ? std::optional<QString>(kDirectGateway) : std::nullopt;
    publish();
}

QCoro::Task<> ConsoleSharing::reviveConsoleDns()
{
    // Direct sharing's listener comes back with the connection's reattachment.
    const std::optional<SharingState> current = m_values.currentSharing();
    const auto server = m_inputs.nameServer;
    if (!current || current->direct || !server)
        co_return;
    const std::optional<QString> adapter =
        current->hotspot ? (current->hotspotInfo ? current->hotspotInfo->adapter : std::nullopt) : current->adapter;
    if (!adapter)
        co_return;
    QPointer self(this);
    const QStringList held = server->consoleAddresses();
    // A held listener that passes its self-test is left as it is.
    if (!held.isEmpty() && co_await server->selfTest(held.constFirst()))
        co_return;
    // If another name server was handed in during the self-test, this run stops and leaves it to
    // that server's own revive.
    if (!self || m_inputs.nameServer != server)
        co_return;
    co_await startConsoleDns(*adapter);
}

}
