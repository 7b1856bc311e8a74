/*
 * Sets up, tears down and checks WinNAT console sharing by running ip, nft, sysctl and cat through
 * the command runner. setUp calls build, which first refuses a bad name, an adapter without a
 * cable, a missing tunnel, an address clash or an adapter that carries a default route. It then
 * drops the plain method and any earlier table, and records the adapter's forwarding, MTU and DHCP
 * state in the sharing state file. Only after that does it add the gateway address, the
 * masquerading table, the MTU and forwarding. On a failure, setUp runs tearDown with whatever
 * settings were read and then throws. examine and judgeSessions give the health watch its verdict
 * from the link, address, table and connection-tracking state.
 */
#include "sharing/linux/linux_winnat_sharing.h"

#include "sharing/kernel_readers.h"
#include "sharing/linux/link_lookups.h"
#include "sharing/linux/linux_ics_sharing.h"
#include "sharing/linux/plain_watch.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_state_file.h"
#include "sharing/winnat_record.h"

#include <QSet>

namespace velmora {

using namespace linkLookups;

// The same name the plain method drops at start-up (LinuxIcsSharing::kWinNatTable); spelt out
// here because the two statics of different files have no order of initialisation.
const QString LinuxWinNatSharing::kTable = QStringLiteral("velmora_winnat");

namespace {
const QString kGateway = QStringLiteral("192.168.137.1");
const QString kGatewayPrefix = QStringLiteral("192.168.137.1/24");
const QString kNetwork = QStringLiteral("192.168.137.0/24");
const QString kConsoleSide = QStringLiteral("192.168.137.");
const QString kSecondDns = QStringLiteral("192.168.137.2");
const QString kTunnel = QStringLiteral("velmora");
const QString kEnabled = QStringLiteral("Enabled");

// A check of the given kind with every other field at its default; the helpers below and examine
// build on it.
WinNatCheck checkOf(WinNatCheck::Kind kind)
{
    WinNatCheck check;
    check.kind = kind;
    return check;
}

WinNatCheck failedWith(const QString& output)
{
    // Only the first line of the output is kept, cut to 160 characters; an empty output gets a
    // fixed text instead, so a failed check always carries a failure text.
    const QString line = firstLine(output);
    WinNatCheck check = checkOf(WinNatCheck::Kind::failed);
    check.failure = line.isEmpty() ? QStringLiteral("پاسخی از سیستم نیامد") : line.left(160);
    return check;
}

WinNatCheck unusableName()
{
    WinNatCheck check = checkOf(WinNatCheck::Kind::failed);
    check.failure = QStringLiteral("نامِ رابط پذیرفتنی نیست");
    return check;
}

// An empty string when the listing has none; judgeSessions then treats the tunnel address as
// unknown and counts no flow as good.
QString firstAddress(const QList<kernelReaders::LinkAddress>& addresses)
{
    return addresses.isEmpty() ? QString() : addresses.first().address;
}

// True only when the stored record is active, names this same adapter and holds a snapshot object;
// any other record is overwritten by build.
bool holdsSnapshotFor(const QJsonObject& stored, const QString& adapter)
{
    return stored.value(QStringLiteral("winnatActive")).toBool(false)
        && stored.value(QStringLiteral("winnatAdapter")).toString() == adapter
        && stored.value(QStringLiteral("winnatSnapshot")).isObject();
}

using Steps = std::vector<std::pair<QString, QStringList>>;

Steps natSteps(const QString& adapter)
{
    const QString comment = QStringLiteral("\"velmora winnat adapter=") + adapter + QLatin1Char('"');
    return {
        {QStringLiteral("nft"), args("add", "table", "ip", LinuxWinNatSharing::kTable, "{", "comment", comment, ";", "}")},
        {QStringLiteral("nft"), args("add", "chain", "ip", LinuxWinNatSharing::kTable, "postrouting", "{", "type", "nat",
                                     "hook", "postrouting", "priority", "srcnat", ";", "}")},
        {QStringLiteral("nft"), args("add", "rule", "ip", LinuxWinNatSharing::kTable, "postrouting", "ip", "saddr", kNetwork,
                                     "oifname", QLatin1Char('"') + kTunnel + QLatin1Char('"'), "masquerade")},
        {QStringLiteral("ip"), args("link", "set", "dev", adapter, "mtu", "1384")},
    };
}
}

LinuxWinNatSharing::LinuxWinNatSharing(CommandRunner runner, SharingLogSink log, WinNatServices services)
    : WatchedWinNatSharing(std::move(log), std::move(services))
    , m_runner(std::move(runner))
{
}

std::shared_ptr<WatchedWinNatSharing> LinuxWinNatSharing::withLog(SharingLogSink log) const
{
    return std::make_shared<LinuxWinNatSharing>(m_runner, std::move(log), services());
}

QCoro::Task<CommandResult> LinuxWinNatSharing::run(QString program, QStringList arguments) const
{
    co_return co_await m_runner.runProgram(program, arguments);
}

QCoro::Task<bool> LinuxWinNatSharing::setForwarding(QString link, bool on) const
{
    // Success is judged only by the exit code of sysctl -w on the link's forwarding key, written
    // as =1 or =0.
    const CommandResult result =
        co_await run(QStringLiteral("sysctl"), args("-w", forwardingKey(link) + (on ? QStringLiteral("=1") : QStringLiteral("=0"))));
    co_return result.exitCode == 0;
}

QCoro::Task<LinuxWinNatSharing::Outcome> LinuxWinNatSharing::build(QString adapter) const
{
    // Until the snapshot is read, before stays empty, so an early return makes setUp's tear-down
    // use the defaults; after that, before is set, and snapshot stays empty on any failure.
    Outcome outcome;
    // Checked first, since the name goes into ip, sysctl and nft arguments and into the table's
    // comment.
    if (!kernelReaders::isPlainLinkName(adapter)) {
        outcome.failure = QStringLiteral("نامِ رابط پذیرفتنی نیست");
        co_return outcome;
    }
    // The adapter and the tunnel.
    const CommandResult linkListing = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show"));
    const QList<kernelReaders::Link> links = kernelReaders::links(linkListing.output);
    const std::optional<kernelReaders::Link> link = linkNamed(links, adapter);
    // A link missing from the listing fails the same way as an unplugged cable.
    if (!link || !link->carrier) {
        outcome.failure = QStringLiteral("کابلِ کنسول وصل نیست (adapter-down)");
        co_return outcome;
    }
    // Only the tunnel link's presence is checked here, not its carrier.
    if (!linkNamed(links, kTunnel)) {
        outcome.failure = QStringLiteral("تونل بالا نیست (tunnel-down)");
        co_return outcome;
    }
    const CommandResult tunnel = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show", "dev", kTunnel));
    if (const std::optional<QString> clash = clashWithConsoleNetwork(kernelReaders::addresses(tunnel.output))) {
        outcome.failure = *clash;
        co_return outcome;
    }
    const CommandResult defaults = co_await run(QStringLiteral("ip"), args("-j", "-4", "route", "show", "default"));
    // Refused when any default route goes out through the adapter.
    if (kernelReaders::routeDevices(defaults.output).contains(adapter)) {
        outcome.failure = QStringLiteral("این رابط اینترنتِ خودِ کامپیوتر است (adapter-is-uplink)");
        co_return outcome;
    }

    // The plain method and WinNAT cannot have the same network at once; a table of an
    // earlier run goes too. (The kernel runs any number of NATs side by side, so another
    // one is no reason to stop here.)
    LinuxIcsSharing plain(m_runner, SharingLogSink(), PlainServices{services().values, services().file, PlainWatch::instance()});
    co_await plain.disableAllIcs();
    co_await run(QStringLiteral("nft"), args("delete", "table", "ip", kTable));

    // What an earlier sharing left on another link.
    const CommandResult before = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show"));
    const QList<kernelReaders::LinkAddress> addresses = kernelReaders::addresses(before.output);
    // Every holder of the gateway address except this adapter loses it, so that only the adapter
    // keeps it.
    for (const QString& holder : holdersOf(addresses, kGateway))
        if (holder != adapter)
            co_await run(QStringLiteral("ip"), args("-4", "addr", "del", kGatewayPrefix, "dev", holder));

    // The adapter's settings from before.
    const CommandResult forwarding = co_await run(QStringLiteral("sysctl"), args("-n", forwardingKey(adapter)));
    // Forwarding counts as on only when the trimmed output is exactly 1, so a failed read records
    // it as off.
    const InterfaceSnapshot snapshot =
        snapshotOf(forwarding.output.trimmed() == QLatin1String("1"), link->mtu, dynamicOn(addresses, adapter));
    // Recorded before the first change, so a crash from here on is undone at the next start.
    // A set-up again on a running session keeps the values of the first one.
    if (!holdsSnapshotFor(services().file.load(), adapter))
        services().file.update(winNatRecord(adapter, snapshot));
    outcome.before = snapshot;

    // replace rather than add, so a gateway address already on the adapter does not fail this
    // step.
    const CommandResult added = co_await run(QStringLiteral("ip"), args("-4", "addr", "replace", kGatewayPrefix, "dev", adapter));
    if (added.exitCode != 0) {
        outcome.failure = QStringLiteral("نشانی روی رابط آماده نشد (") + firstLine(added.output) + QStringLiteral(")");
        co_return outcome;
    }
    const Steps steps = natSteps(adapter);
    for (const auto& [program, arguments] : steps) {
        const CommandResult result = co_await run(program, arguments);
        if (result.exitCode != 0) {
            outcome.failure = firstLine(result.output);
            co_return outcome;
        }
    }
    // Both links are set even when the first one fails, and the failure is judged only afterwards.
    const bool adapterForwards = co_await setForwarding(adapter, true);
    const bool tunnelForwards = co_await setForwarding(kTunnel, true);
    if (!adapterForwards || !tunnelForwards) {
        outcome.failure = QStringLiteral("ارسالِ بسته روی رابطها روشن نشد");
        co_return outcome;
    }
    // snapshot is set only here, which is how setUp tells success from failure.
    outcome.snapshot = snapshot;
    co_return outcome;
}

QCoro::Task<InterfaceSnapshot> LinuxWinNatSharing::setUp(QString adapter)
{
    log(QStringLiteral("روی ") + adapter + QStringLiteral("…"));
    const Outcome outcome = co_await build(adapter);
    if (outcome.snapshot) {
        log(QStringLiteral("برقرار شد"));
        co_return *outcome.snapshot;
    }
    // An empty failure text, such as one from a step with no output, is replaced by a fixed one,
    // so the log and the error always say something.
    const QString reason = outcome.failure.isEmpty() ? QStringLiteral("پاسخی از سیستم نیامد") : outcome.failure;
    log(QStringLiteral("نشد: ") + reason);
    // With its settings from before once they were read.
    co_await tearDown(adapter, outcome.before);
    // Thrown only after the tear-down has finished, so the caller sees the adapter already put
    // back.
    throw SharingError(reason);
}

QCoro::Task<bool> LinuxWinNatSharing::tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot)
{
    // Each step runs whatever the previous one returned; only the final table listing decides the
    // result.
    co_await run(QStringLiteral("nft"), args("delete", "table", "ip", kTable));
    if (adapter && kernelReaders::isPlainLinkName(*adapter)) {
        // Without a snapshot, forwarding goes off and the MTU goes back to 1500. With one,
        // forwarding is switched on only when the recorded value is exactly Enabled; for example,
        // a snapshot of Enabled with MTU 9000 gives forwarding on and MTU 9000.
        const bool forwarding = snapshot && snapshot->forwarding == kEnabled;
        const int mtu = snapshot && snapshot->mtu ? *snapshot->mtu : 1500;
        co_await run(QStringLiteral("ip"), args("-4", "addr", "del", kGatewayPrefix, "dev", *adapter));
        co_await setForwarding(*adapter, forwarding);
        co_await run(QStringLiteral("ip"), args("link", "set", "dev", *adapter, "mtu", QString::number(mtu)));
    }
    // The tunnel's forwarding is switched off on every tear-down, whatever it was before the
    // set-up.
    co_await setForwarding(kTunnel, false);
    // The console's second DNS address.
    const CommandResult listing = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show"));
    // Removed from every plainly named link that holds it, not only from the adapter.
    for (const QString& holder : holdersOf(kernelReaders::addresses(listing.output), kSecondDns))
        if (kernelReaders::isPlainLinkName(holder))
            co_await run(QStringLiteral("ip"), args("-4", "addr", "del", kSecondDns + QStringLiteral("/24"), "dev", holder));
    const CommandResult left = co_await run(QStringLiteral("nft"), args("list", "table", "ip", kTable));
    // nft list fails once the table is gone, so a non-zero exit here means the table was removed.
    if (left.exitCode != 0)
        co_return true;
    log(QStringLiteral("پاکسازی کامل نشد: ") + QStringLiteral("جدولِ ") + kTable + QStringLiteral(" هنوز هست"));
    co_return false;
}

QCoro::Task<WinNatCheck> LinuxWinNatSharing::examine(QString adapter)
{
    // The looks run in order and the first one that fails decides the answer; only an adapter that
    // passes all of them gets its forwarding set again and its sessions judged.
    if (!kernelReaders::isPlainLinkName(adapter))
        co_return unusableName();
    const CommandResult linkListing = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show", "dev", adapter));
    const QList<kernelReaders::Link> links = kernelReaders::links(linkListing.output);
    // A failed command and an empty listing both count as a failed look, not as a cable out.
    if (linkListing.exitCode != 0 || links.isEmpty())
        co_return failedWith(linkListing.output);
    if (!links.first().carrier)
        co_return checkOf(WinNatCheck::Kind::down);
    const CommandResult listing = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show", "dev", adapter));
    if (listing.exitCode != 0)
        co_return failedWith(listing.output);
    const CommandResult table = co_await run(QStringLiteral("nft"), args("list", "table", "ip", kTable));
    // A missing gateway address or a missing table both ask for the set-up to run again.
    if (holdersOf(kernelReaders::addresses(listing.output), kGateway).isEmpty() || table.exitCode != 0)
        co_return checkOf(WinNatCheck::Kind::needsEnable);
    const CommandResult tunnel = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show", "dev", kTunnel));
    // tunnelDown only when ip cannot show the tunnel device at all.
    if (tunnel.exitCode != 0)
        co_return checkOf(WinNatCheck::Kind::tunnelDown);
    // Forwarding on again, in case something switched it off.
    co_await setForwarding(adapter, true);
    co_await setForwarding(kTunnel, true);
    const QString tunnelAddress = firstAddress(kernelReaders::addresses(tunnel.output));
    const WinNatCheck check = co_await judgeSessions(tunnelAddress);
    co_return check;
}

QCoro::Task<WinNatCheck> LinuxWinNatSharing::judgeSessions(QString tunnelAddress) const
{
    // A missing or unreadable tracking table makes cat fail, which turns the whole check into a
    // failed one.
    const CommandResult tracked = co_await run(QStringLiteral("cat"), args("/proc/net/nf_conntrack"));
    if (tracked.exitCode != 0)
        co_return failedWith(tracked.output);
    WinNatCheck check = checkOf(WinNatCheck::Kind::sessions);
    check.tunnel = tunnelAddress;
    QSet<QString> seen;
    for (const kernelReaders::TrackedFlow& flow : kernelReaders::trackedFlows(tracked.output)) {
        // Console sessions leaving the console's network.
        if (!flow.source.startsWith(kConsoleSide) || flow.destination.startsWith(kConsoleSide))
            continue;
        if (!tunnelAddress.isEmpty() && flow.replyDestination == tunnelAddress) {
            ++check.good;
            continue;
        }
        // Each destination is looked up once per check, and only the first kDestinationsExamined
        // (8) distinct ones are looked up; flows to further destinations go uncounted.
        if (seen.contains(flow.destination) || seen.size() >= kDestinationsExamined)
            continue;
        seen.insert(flow.destination);
        // Only a destination that should use the tunnel counts: the others had no way in
        // under the plain method either.
        const CommandResult route = co_await run(QStringLiteral("ip"), args("-j", "route", "get", flow.destination));
        // The first device from ip route get decides; via holds the reply destination of the last
        // bad flow found.
        if (kernelReaders::routeDevices(route.output).value(0) == kTunnel) {
            ++check.bad;
            check.via = flow.replyDestination;
        }
    }
    co_return check;
}

}
