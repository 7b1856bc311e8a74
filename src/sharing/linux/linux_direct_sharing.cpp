/*
 * Shares the tunnel with a console by plain routing through ip and sysctl commands run by the
 * injected CommandRunner, with no address translation. setUp calls build, which checks the
 * adapter, the tunnel and the default routes, clears leftover gateway addresses and refuses a
 * clashing network. It then reads the adapter's forwarding, MTU and DHCP state into a snapshot
 * before applying the gateway address, MTU 1384 and forwarding, and finally checks the console's
 * route. When build fails, setUp runs tearDown before throwing, so partial changes are removed.
 * tearDown and checkHealth find the gateway's holders from live `ip addr` output rather than from
 * the adapter argument alone.
 */
#include "sharing/linux/linux_direct_sharing.h"

#include "sharing/kernel_readers.h"
#include "sharing/linux/link_lookups.h"
#include "sharing/sharing_error.h"

namespace velmora {

using namespace linkLookups;

namespace {
const QString kGateway = QStringLiteral("10.66.0.1");
// The prefixed form is used for adding and deleting; kGateway alone is compared with addresses
// read from listings.
const QString kGatewayPrefix = QStringLiteral("10.66.0.1/16");
const QString kTunnel = QStringLiteral("velmora");
const QString kEnabled = QStringLiteral("Enabled");

// The first other link (not the tunnel, not the adapter) with an address in 10.66.0.0/16.
std::optional<QString> clashingLink(const QList<kernelReaders::LinkAddress>& addresses, const QString& adapter)
{
    // The test is a string prefix on the address, so any 10.66.x.x held by a third link counts;
    // the tunnel's and the adapter's own addresses are exempt.
    for (const kernelReaders::LinkAddress& held : addresses)
        if (held.address.startsWith(QLatin1String("10.66.")) && held.link != kTunnel && held.link != adapter)
            return held.link;
    return std::nullopt;
}

}

LinuxDirectSharing::LinuxDirectSharing(CommandRunner runner, SharingLogSink log, DirectServices services)
    : RoutedDirectSharing(std::move(log), std::move(services))
    , m_runner(std::move(runner))
{
}

std::shared_ptr<RoutedDirectSharing> LinuxDirectSharing::withLog(SharingLogSink log) const
{
    // The copy shares the same runner and services but writes to the given log sink.
    return std::make_shared<LinuxDirectSharing>(m_runner, std::move(log), services());
}

QCoro::Task<CommandResult> LinuxDirectSharing::run(QString program, QStringList arguments) const
{
    co_return co_await m_runner.runProgram(program, arguments);
}

QCoro::Task<bool> LinuxDirectSharing::setForwarding(QString link, bool on) const
{
    // For example, link eth0 with on=true runs `sysctl -w net/ipv4/conf/eth0/forwarding=1`.
    // Success depends only on the exit code; the output is not read.
    const CommandResult result =
        co_await run(QStringLiteral("sysctl"), args("-w", forwardingKey(link) + (on ? QStringLiteral("=1") : QStringLiteral("=0"))));
    co_return result.exitCode == 0;
}

QCoro::Task<LinuxDirectSharing::Outcome> LinuxDirectSharing::build(QString adapter, QString console) const
{
    Outcome outcome;
    // The name is checked first because it goes into every later command.
    if (!kernelReaders::isPlainLinkName(adapter)) {
        outcome.failure = QStringLiteral("نامِ رابط پذیرفتنی نیست");
        co_return outcome;
    }
    // The adapter and the tunnel.
    const CommandResult linkListing = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show"));
    const QList<kernelReaders::Link> links = kernelReaders::links(linkListing.output);
    const std::optional<kernelReaders::Link> link = linkNamed(links, adapter);
    // A missing link and a link without carrier give the same failure.
    if (!link || !link->carrier) {
        outcome.failure = QStringLiteral("کابلِ کنسول وصل نیست (adapter-down)");
        co_return outcome;
    }
    // The tunnel only has to exist; its carrier is not checked.
    if (!linkNamed(links, kTunnel)) {
        outcome.failure = QStringLiteral("تونل بالا نیست (tunnel-down)");
        co_return outcome;
    }
    const CommandResult defaults = co_await run(QStringLiteral("ip"), args("-j", "-4", "route", "show", "default"));
    // An adapter that carries one of the host's default routes is the host's uplink and is refused
    // before anything changes.
    if (kernelReaders::routeDevices(defaults.output).contains(adapter)) {
        outcome.failure = QStringLiteral("این رابط اینترنتِ خودِ کامپیوتر است (adapter-is-uplink)");
        co_return outcome;
    }

    // What an earlier run left on another link goes; another network in 10.66/16 stops us.
    const CommandResult before = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show"));
    // A gateway left on any other link, for example from an earlier run on a different adapter, is
    // removed. Failed deletions are ignored here; a remaining clash shows up in the check below.
    for (const QString& holder : holdersOf(kernelReaders::addresses(before.output), kGateway))
        if (holder != adapter)
            co_await run(QStringLiteral("ip"), args("-4", "addr", "del", kGatewayPrefix, "dev", holder));
    // The addresses are listed again after the deletions, so the clash check and dynamicOn see the
    // current state.
    const CommandResult listing = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show"));
    const QList<kernelReaders::LinkAddress> addresses = kernelReaders::addresses(listing.output);
    if (const std::optional<QString> clash = clashingLink(addresses, adapter)) {
        outcome.failure = QStringLiteral("شبکهی ") + *clash + QStringLiteral(" همین نشانیها را دارد (lan-clash)");
        co_return outcome;
    }

    // The adapter's settings from before.
    const CommandResult forwarding = co_await run(QStringLiteral("sysctl"), args("-n", forwardingKey(adapter)));
    // The snapshot is taken before any change. Forwarding counts as on only when sysctl prints
    // exactly "1", so a failed read counts as off.
    const InterfaceSnapshot snapshot =
        snapshotOf(forwarding.output.trimmed() == QLatin1String("1"), link->mtu, dynamicOn(addresses, adapter));

    // The gateway address, the console's MTU and forwarding on both sides.
    const CommandResult added = co_await run(QStringLiteral("ip"), args("-4", "addr", "replace", kGatewayPrefix, "dev", adapter));
    if (added.exitCode != 0) {
        outcome.failure = QStringLiteral("نشانی روی رابط آماده نشد (") + firstLine(added.output) + QStringLiteral(")");
        co_return outcome;
    }
    const CommandResult mtu = co_await run(QStringLiteral("ip"), args("link", "set", "dev", adapter, "mtu", "1384"));
    if (mtu.exitCode != 0) {
        outcome.failure = firstLine(mtu.output);
        co_return outcome;
    }
    // Both writes run before the check, so one failing does not keep the other from being
    // attempted.
    const bool adapterForwards = co_await setForwarding(adapter, true);
    const bool tunnelForwards = co_await setForwarding(kTunnel, true);
    if (!adapterForwards || !tunnelForwards) {
        outcome.failure = QStringLiteral("ارسالِ بسته روی رابطها روشن نشد");
        co_return outcome;
    }
    const CommandResult route = co_await run(QStringLiteral("ip"), args("-j", "route", "get", console));
    // The first device the kernel picks for the console's address must be the adapter. Empty or
    // failed output gives an empty value(0) and so a failure.
    if (kernelReaders::routeDevices(route.output).value(0) != adapter) {
        outcome.failure = QStringLiteral("مسیرِ کنسول از این رابط نمیگذرد (console-route-wrong)");
        co_return outcome;
    }
    // The snapshot is set only here; an Outcome without one means build failed.
    outcome.snapshot = snapshot;
    co_return outcome;
}

QCoro::Task<InterfaceSnapshot> LinuxDirectSharing::setUp(QString adapter, ConsoleAllocation allocation)
{
    checkAllocation(allocation);
    log(QStringLiteral("روی ") + adapter + QStringLiteral(" برای ") + allocation.address + QStringLiteral("…"));
    const Outcome outcome = co_await build(adapter, allocation.address);
    if (outcome.snapshot) {
        log(QStringLiteral("رابط آماده شد"));
        co_return *outcome.snapshot;
    }
    // The failure text can be empty, for example when a failed MTU command printed nothing; a
    // generic reason is used then.
    const QString reason = outcome.failure.isEmpty() ? QStringLiteral("پاسخی از سیستم نیامد") : outcome.failure;
    log(QStringLiteral("نشد: ") + reason);
    // The snapshot is not passed, so the adapter gets forwarding off and MTU 1500 whatever it had
    // before.
    co_await tearDown(adapter, std::nullopt);
    throw SharingError(reason);
}

QCoro::Task<bool> LinuxDirectSharing::tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot)
{
    const bool forwarding = snapshot && snapshot->forwarding == kEnabled;
    // Without a snapshot, or with one that has no MTU or MTU 0, the MTU goes back to 1500;
    // forwarding is restored as on only for the "Enabled" value.
    const int mtu = snapshot && snapshot->mtu ? *snapshot->mtu : 1500;
    // The address off every link that holds it; the settings back on those and the adapter.
    const CommandResult listing = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show"));
    // The targets come from the live listing, so the gateway is removed even from links the caller
    // does not name.
    QStringList targets = holdersOf(kernelReaders::addresses(listing.output), kGateway);
    for (const QString& holder : targets)
        co_await run(QStringLiteral("ip"), args("-4", "addr", "del", kGatewayPrefix, "dev", holder));
    // The named adapter is added so its settings come back even when it no longer holds the
    // gateway; a name that fails the check is left out.
    if (adapter && kernelReaders::isPlainLinkName(*adapter) && !targets.contains(*adapter))
        targets << *adapter;
    for (const QString& target : targets) {
        // Holder names come from ip output and are checked before they go into commands.
        if (!kernelReaders::isPlainLinkName(target))
            continue;
        co_await setForwarding(target, forwarding);
        co_await run(QStringLiteral("ip"), args("link", "set", "dev", target, "mtu", QString::number(mtu)));
    }
    // The tunnel's forwarding is always switched off, because the snapshot holds no value for it.
    co_await setForwarding(kTunnel, false);
    const CommandResult after = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show"));
    const QStringList left = holdersOf(kernelReaders::addresses(after.output), kGateway);
    // Cleanup counts as complete only when a fresh listing succeeds and no link still holds the
    // gateway. Otherwise the reason is the listing's first output line or the links left, and it
    // is logged.
    if (after.exitCode == 0 && left.isEmpty())
        co_return true;
    const QString reason = after.exitCode != 0 ? firstLine(after.output)
                                               : kGateway + QStringLiteral(" هنوز روی ") + left.join(QStringLiteral("، ")) + QStringLiteral(" است");
    log(QStringLiteral("پاکسازی کامل نشد: ") + reason);
    co_return false;
}

QCoro::Task<RoutedHealth> LinuxDirectSharing::checkHealth(QString adapter)
{
    // The checks run in order: name, link, carrier, gateway, then forwarding. The first one that
    // fails decides the result.
    if (!kernelReaders::isPlainLinkName(adapter))
        co_return RoutedHealth::failed;
    const CommandResult linkListing = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show", "dev", adapter));
    const QList<kernelReaders::Link> links = kernelReaders::links(linkListing.output);
    if (linkListing.exitCode != 0 || links.isEmpty())
        co_return RoutedHealth::failed;
    if (!links.first().carrier)
        co_return RoutedHealth::down;
    const CommandResult listing = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show", "dev", adapter));
    if (listing.exitCode != 0)
        co_return RoutedHealth::failed;
    // needsEnable covers a missing gateway; which action follows is up to the caller.
    if (holdersOf(kernelReaders::addresses(listing.output), kGateway).isEmpty())
        co_return RoutedHealth::needsEnable;
    // The health check writes forwarding back on rather than only reading it, and returns ok only
    // when both writes succeed.
    const bool adapterForwards = co_await setForwarding(adapter, true);
    const bool tunnelForwards = co_await setForwarding(kTunnel, true);
    if (!adapterForwards || !tunnelForwards)
        co_return RoutedHealth::failed;
    co_return RoutedHealth::ok;
}

}
