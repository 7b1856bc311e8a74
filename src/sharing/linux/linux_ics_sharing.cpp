#include "sharing/linux/linux_ics_sharing.h"

#include "sharing/kernel_readers.h"
#include "sharing/linux/link_lookups.h"
#include "sharing/linux/plain_record.h"
#include "sharing/linux/plain_watch.h"
#include "sharing/scripts/ics_readers.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"

#include <vector>

namespace velmora {

using namespace linkLookups;

const QString LinuxIcsSharing::kTable = QStringLiteral("velmora_share");
// This table is only ever deleted here, never created.
const QString LinuxIcsSharing::kWinNatTable = QStringLiteral("velmora_winnat");

namespace {
const QString kGateway = QStringLiteral("192.168.137.1");
const QString kGatewayPrefix = QStringLiteral("192.168.137.1/24");
const QString kNetwork = QStringLiteral("192.168.137.0/24");
// A second address on the console network, added by assignConsoleDnsAddress and removed by
// removeConsoleDnsAddress.
const QString kSecondDns = QStringLiteral("192.168.137.2");
const QString kTunnel = QStringLiteral("velmora");
const QString kEnabled = QStringLiteral("Enabled");

ShareableAdapter adapterOf(const kernelReaders::Link& link)
{
    return ShareableAdapter{link.name, link.kind, link.carrier};
}

IcsStatus statusOf(const QString& adapter, bool up)
{
    return IcsStatus{adapter, up};
}

using Steps = std::vector<std::pair<QString, QStringList>>;

// The table names its adapter, for the status of a sharing found running.
Steps shareSteps(const QString& adapter)
{
    // The quotes are part of the argument so nft reads the comment as one string. The record has
    // no forwarding value, so shareRecord reads tables written here back with an empty forwarding.
    const QString comment = QLatin1Char('"') + kernelReaders::shareComment({adapter, QString()}) + QLatin1Char('"');
    // The order matters: link up with the console MTU, gateway address, table, a nat chain on the
    // postrouting hook at srcnat priority, then a rule that masquerades the console network when
    // it leaves through the tunnel, then forwarding on both links. Each nft step needs the one
    // before it.
    return {
        {QStringLiteral("ip"), args("link", "set", "dev", adapter, "up", "mtu", "1384")},
        {QStringLiteral("ip"), args("-4", "addr", "replace", kGatewayPrefix, "dev", adapter)},
        {QStringLiteral("nft"), args("add", "table", "ip", LinuxIcsSharing::kTable, "{", "comment", comment, ";", "}")},
        {QStringLiteral("nft"), args("add", "chain", "ip", LinuxIcsSharing::kTable, "postrouting", "{", "type", "nat",
                                     "hook", "postrouting", "priority", "srcnat", ";", "}")},
        {QStringLiteral("nft"), args("add", "rule", "ip", LinuxIcsSharing::kTable, "postrouting", "ip", "saddr", kNetwork,
                                     "oifname", QLatin1Char('"') + kTunnel + QLatin1Char('"'), "masquerade")},
        {QStringLiteral("sysctl"), args("-w", forwardingKey(adapter) + QStringLiteral("=1"))},
        {QStringLiteral("sysctl"), args("-w", forwardingKey(kTunnel) + QStringLiteral("=1"))},
    };
}

bool isOn(const CommandResult& result)
{
    // A failed read counts as off, even if its output happens to be "1".
    return result.exitCode == 0 && result.output.trimmed() == QLatin1String("1");
}
}

PlainServices PlainServices::process()
{
    return PlainServices{SharingValues::instance(), SharingStateFile::instance(), PlainWatch::instance()};
}

LinuxIcsSharing::LinuxIcsSharing(CommandRunner runner, SharingLogSink log, PlainServices services)
    : m_runner(std::move(runner))
    , m_log(std::move(log))
    , m_services(services)
{
}

void LinuxIcsSharing::log(const QString& text)
{
    if (m_log)
        m_log(QStringLiteral("اشتراک — ") + text);
}

QCoro::Task<CommandResult> LinuxIcsSharing::run(QString program, QStringList arguments) const
{
    co_return co_await m_runner.runProgram(program, arguments);
}

QCoro::Task<bool> LinuxIcsSharing::setForwarding(QString link, bool on)
{
    const CommandResult result =
        co_await run(QStringLiteral("sysctl"), args("-w", forwardingKey(link) + (on ? QStringLiteral("=1") : QStringLiteral("=0"))));
    co_return result.exitCode == 0;
}

QCoro::Task<QList<ShareableAdapter>> LinuxIcsSharing::listAdapters()
{
    // A failed listing gives an empty list. The loopback link and the tunnel are never offered.
    const CommandResult result = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show"));
    QList<ShareableAdapter> list;
    if (result.exitCode != 0)
        co_return list;
    for (const kernelReaders::Link& link : kernelReaders::links(result.output)) {
        if (link.name == QLatin1String("lo") || link.name == kTunnel)
            continue;
        list.append(adapterOf(link));
    }
    co_return list;
}

QCoro::Task<bool> LinuxIcsSharing::tunnelIsSharedPublic()
{
    const CommandResult result = co_await run(QStringLiteral("nft"), args("list", "table", "ip", kTable));
    // Only the table's existence counts; its contents are not checked.
    co_return result.exitCode == 0;
}

QCoro::Task<bool> LinuxIcsSharing::sharingLeftBehind()
{
    // A saved record is enough; otherwise the live table decides.
    if (PlainRecord::load(m_services.file))
        co_return true;
    co_return co_await tunnelIsSharedPublic();
}

QCoro::Task<std::optional<IcsStatus>> LinuxIcsSharing::icsStatus()
{
    // There are three outcomes. No table gives nullopt, meaning no sharing. A table without a
    // readable comment gives an empty adapter marked down. Otherwise the status holds the named
    // adapter and its carrier.
    const CommandResult table = co_await run(QStringLiteral("nft"), args("list", "table", "ip", kTable));
    if (table.exitCode != 0)
        co_return std::nullopt;
    const std::optional<kernelReaders::ShareRecord> record = kernelReaders::shareRecord(table.output);
    if (!record)
        co_return statusOf(QString(), false);
    const CommandResult link = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show", "dev", record->adapter));
    const QList<kernelReaders::Link> links = link.exitCode == 0 ? kernelReaders::links(link.output) : QList<kernelReaders::Link>();
    co_return statusOf(record->adapter, !links.isEmpty() && links.first().carrier);
}

QCoro::Task<std::optional<QString>> LinuxIcsSharing::dhcpPortOwner()
{
    const CommandResult result =
        co_await run(QStringLiteral("ss"), args("-H", "-u", "-l", "-n", "-p", "sport", "=", ":67"));
    if (result.exitCode != 0)
        co_return std::nullopt;
    co_return kernelReaders::socketOwner(result.output);
}

QCoro::Task<PlainRecord> LinuxIcsSharing::readBefore(QString adapter)
{
    const CommandResult linkListing = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show", "dev", adapter));
    const QList<kernelReaders::Link> links = kernelReaders::links(linkListing.output);
    const CommandResult addressListing = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show", "dev", adapter));
    const CommandResult adapterForwarding = co_await run(QStringLiteral("sysctl"), args("-n", forwardingKey(adapter)));
    const CommandResult tunnelForwarding = co_await run(QStringLiteral("sysctl"), args("-n", forwardingKey(kTunnel)));
    // No step here stops on failure. A missing link or an MTU of 0 or less gives 1500, and failed
    // sysctl reads give off.
    const int mtu = links.isEmpty() || links.first().mtu <= 0 ? 1500 : links.first().mtu;
    PlainRecord record;
    record.adapter = adapter;
    record.snapshot = snapshotOf(isOn(adapterForwarding), mtu, dynamicOn(kernelReaders::addresses(addressListing.output), adapter));
    record.tunnelForwarding = isOn(tunnelForwarding);
    co_return record;
}

QCoro::Task<std::optional<QString>> LinuxIcsSharing::buildSharing(QString adapter)
{
    // The name is checked before it reaches any ip or nft command.
    if (!kernelReaders::isPlainLinkName(adapter))
        co_return QStringLiteral("نامِ رابط پذیرفتنی نیست");
    const CommandResult tunnel = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show", "dev", kTunnel));
    // A tunnel address inside the console network stops the sharing before anything changes.
    if (const std::optional<QString> clash = clashWithConsoleNetwork(kernelReaders::addresses(tunnel.output)))
        co_return *clash;

    // 1. The record: one of this adapter (sharing built again) keeps its values from
    // before; one of another adapter is put back first.
    std::optional<PlainRecord> record = PlainRecord::load(m_services.file);
    // A record naming another adapter means a sharing was never undone. That adapter is restored
    // first; otherwise its values would be lost when the new record overwrites the old one.
    if (record && record->adapter != adapter) {
        co_await undo();
        record.reset();
    }
    // The table is deleted whether or not it exists, and the error is ignored. Without this,
    // building again would append a second masquerade rule to the existing table.
    co_await run(QStringLiteral("nft"), args("delete", "table", "ip", kTable));
    // 2. What is about to change is recorded before anything changes.
    if (!record) {
        // A record is written only when none is kept. When the sharing is built again on the same
        // adapter, the first values stay, and the MTU 1384 and forwarding 1 set by the first build
        // are never recorded as the state from before.
        const PlainRecord before = co_await readBefore(adapter);
        before.save(m_services.file);
    }
    // 3.
    const Steps steps = shareSteps(adapter);
    for (const auto& [program, arguments] : steps) {
        const CommandResult result = co_await run(program, arguments);
        // The first failing step ends the build with its short error text; the caller is left to
        // undo the steps already done.
        if (result.exitCode != 0)
            co_return icsReaders::shortErrorText(result.output);
    }
    co_return std::nullopt;
}

QCoro::Task<ConsoleSettings> LinuxIcsSharing::startCableIcs(QString adapter, QString dns2)
{
    // The operation object lives until the coroutine ends, across every await below.
    const SharingOperation operation(m_services.values);
    log(QStringLiteral("اشتراک کابلی روی ") + adapter + QStringLiteral("…"));
    const std::optional<QString> failure = co_await buildSharing(adapter);
    if (!failure) {
        const ConsoleSettings settings = ConsoleSettings::icsValues(dns2);
        SharingState state;
        state.settings = settings;
        state.adapter = adapter;
        m_services.values.setCurrentSharing(state);
        // The watch gets its own instance sharing the same runner, log sink and services.
        m_services.watch.start(std::make_shared<LinuxIcsSharing>(m_runner, m_log, m_services));
        co_return settings;
    }
    log(QStringLiteral("اشتراک کابلی نشد: ") + *failure);
    // undo also restores from the record saved in step 2, so a failed start leaves the adapter as
    // it was.
    co_await disableAllIcs();
    throw SharingError(QStringLiteral("اشتراک برقرار نشد. ") + *failure);
}

QCoro::Task<> LinuxIcsSharing::stopCableIcs(QString adapter)
{
    const SharingOperation operation(m_services.values);
    log(QStringLiteral("اشتراک برداشته شد (") + adapter + QStringLiteral(")"));
    // The current sharing is cleared and the watch stopped before any undo command runs.
    m_services.values.setCurrentSharing(std::nullopt);
    m_services.watch.stop();
    const bool restored = co_await undo();
    co_await removeConsoleDnsAddress();
    // Without a record, the MTU every sharing ends with.
    if (!restored && kernelReaders::isPlainLinkName(adapter))
        co_await run(QStringLiteral("ip"), args("link", "set", "dev", adapter, "mtu", "1500"));
}

QCoro::Task<bool> LinuxIcsSharing::assignConsoleDnsAddress(QString address, QString adapter, bool skipAsSource)
{
    // Linux has no "skip as source" flag; a second address on the same network is a
    // secondary one, which the kernel does not pick as a source while the first is there.
    Q_UNUSED(skipAsSource);
    // The name is checked before it goes into ip commands.
    if (!kernelReaders::isPlainLinkName(adapter))
        co_return false;
    const CommandResult listing = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show"));
    const CommandResult linkListing = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show"));
    const QList<kernelReaders::Link> links = kernelReaders::links(linkListing.output);
    bool present = false;
    for (const kernelReaders::LinkAddress& held : kernelReaders::addresses(listing.output)) {
        if (held.address != address)
            continue;
        // For each link holding the address: on the adapter it only counts as present. On another
        // link it is removed only when that link is absent from the listing or has no carrier.
        if (held.link == adapter) {
            present = true;
            continue;
        }
        // Taken only from a link that is gone or has no carrier; a live one keeps it.
        bool live = false;
        for (const kernelReaders::Link& link : links)
            live = live || (link.name == held.link && link.carrier);
        if (!live)
            co_await run(QStringLiteral("ip"), args("-4", "addr", "del", address + QStringLiteral("/24"), "dev", held.link));
    }
    if (present)
        co_return true;
    // The address is added with a /24 prefix, so it is on the same network as the gateway.
    const CommandResult added =
        co_await run(QStringLiteral("ip"), args("-4", "addr", "add", address + QStringLiteral("/24"), "dev", adapter));
    co_return added.exitCode == 0;
}

QCoro::Task<bool> LinuxIcsSharing::openConsoleDnsFirewall()
{
    // No inbound rule of ours exists here: the name server's socket receives without one.
    co_return true;
}

QCoro::Task<> LinuxIcsSharing::removeConsoleDnsAddress()
{
    const CommandResult listing = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show"));
    // kSecondDns is removed from every link that holds it, not only from the sharing adapter.
    for (const kernelReaders::LinkAddress& held : kernelReaders::addresses(listing.output))
        if (held.address == kSecondDns)
            co_await run(QStringLiteral("ip"), args("-4", "addr", "del", kSecondDns + QStringLiteral("/24"), "dev", held.link));
}

QCoro::Task<bool> LinuxIcsSharing::undo()
{
    // The table is read as well as the record, so its comment can name an adapter that the record
    // does not.
    const std::optional<PlainRecord> record = PlainRecord::load(m_services.file);
    const CommandResult table = co_await run(QStringLiteral("nft"), args("list", "table", "ip", kTable));
    const std::optional<kernelReaders::ShareRecord> named =
        table.exitCode == 0 ? kernelReaders::shareRecord(table.output) : std::nullopt;
    // The table is deleted only when the listing showed it.
    if (table.exitCode == 0)
        co_await run(QStringLiteral("nft"), args("delete", "table", "ip", kTable));
    // The gateway address off the adapter the record names, and off the one the table names.
    QStringList adapters;
    if (record)
        adapters << record->adapter;
    if (named && !adapters.contains(named->adapter))
        adapters << named->adapter;
    // The gateway is removed from each adapter named by the record or the table, once per name.
    for (const QString& adapter : std::as_const(adapters))
        if (kernelReaders::isPlainLinkName(adapter))
            co_await run(QStringLiteral("ip"), args("-4", "addr", "del", kGatewayPrefix, "dev", adapter));
    // Without a record, the table and addresses are still removed, but forwarding and MTU are left
    // as they are.
    if (!record)
        co_return false;
    // Each interface gets its own value back.
    if (kernelReaders::isPlainLinkName(record->adapter)) {
        // Each recorded value is optional; a missing one leaves that setting untouched.
        if (record->snapshot.forwarding)
            co_await setForwarding(record->adapter, *record->snapshot.forwarding == kEnabled);
        if (record->snapshot.mtu)
            co_await run(QStringLiteral("ip"), args("link", "set", "dev", record->adapter, "mtu", QString::number(*record->snapshot.mtu)));
    }
    // The tunnel's forwarding is restored even when the adapter name fails the check. The record
    // is cleared only after every restore step.
    co_await setForwarding(kTunnel, record->tunnelForwarding);
    PlainRecord::clear(m_services.file);
    co_return true;
}

QCoro::Task<> LinuxIcsSharing::disableAllIcs()
{
    co_await undo();
}

QCoro::Task<bool> LinuxIcsSharing::dropLeftoverNatAndCheckTunnel()
{
    // A failed delete, such as when the table is absent, is ignored. The tunnel counts as ready
    // only when its listing succeeds with at least one IPv4 address.
    co_await run(QStringLiteral("nft"), args("delete", "table", "ip", kWinNatTable));
    const CommandResult tunnel = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show", "dev", kTunnel));
    co_return tunnel.exitCode == 0 && !kernelReaders::addresses(tunnel.output).isEmpty();
}

QCoro::Task<> LinuxIcsSharing::resetConsoleMtus()
{
    // Only links still at the console MTU: the ones sharing set and nothing else.
    const CommandResult listing = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show"));
    for (const kernelReaders::Link& link : kernelReaders::links(listing.output))
        if (link.mtu == ConsoleSettings::kMtu && link.name != kTunnel && kernelReaders::isPlainLinkName(link.name))
            co_await run(QStringLiteral("ip"), args("link", "set", "dev", link.name, "mtu", "1500"));
}

QCoro::Task<PlainHealth> LinuxIcsSharing::examine(QString adapter)
{
    // The checks run in order: name, link, carrier, tunnel, gateway with table, then forwarding.
    // The first one that fails decides, so an adapter without carrier reports down even when the
    // table is gone.
    if (!kernelReaders::isPlainLinkName(adapter))
        co_return PlainHealth::failed;
    const CommandResult linkListing = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show", "dev", adapter));
    const QList<kernelReaders::Link> links = kernelReaders::links(linkListing.output);
    if (linkListing.exitCode != 0 || links.isEmpty())
        co_return PlainHealth::failed;
    if (!links.first().carrier)
        co_return PlainHealth::down;
    const CommandResult tunnel = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show", "dev", kTunnel));
    // Only a failed listing means tunnelDown; a tunnel with no IPv4 address passes.
    if (tunnel.exitCode != 0)
        co_return PlainHealth::tunnelDown;
    const CommandResult listing = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show", "dev", adapter));
    if (listing.exitCode != 0)
        co_return PlainHealth::failed;
    const CommandResult table = co_await run(QStringLiteral("nft"), args("list", "table", "ip", kTable));
    // The masquerade test is a substring match on the whole table listing.
    if (holdersOf(kernelReaders::addresses(listing.output), kGateway).isEmpty() || table.exitCode != 0
        || !table.output.contains(QLatin1String("masquerade")))
        co_return PlainHealth::needsRebuild;
    const CommandResult adapterForwarding = co_await run(QStringLiteral("sysctl"), args("-n", forwardingKey(adapter)));
    const CommandResult tunnelForwarding = co_await run(QStringLiteral("sysctl"), args("-n", forwardingKey(kTunnel)));
    if (!isOn(adapterForwarding) || !isOn(tunnelForwarding))
        co_return PlainHealth::forwardingOff;
    co_return PlainHealth::ok;
}

QCoro::Task<> LinuxIcsSharing::refitToNewTunnel(QString adapter)
{
    // A new tunnel adapter starts with the default forwarding.
    const PlainHealth health = co_await examine(adapter);
    // repair acts only on forwardingOff and needsRebuild; any other verdict is left alone.
    co_await repair(adapter, health);
}

QCoro::Task<> LinuxIcsSharing::repair(QString adapter, PlainHealth health)
{
    if (health == PlainHealth::forwardingOff) {
        log(QStringLiteral("ارسالِ بسته روی ") + adapter + QStringLiteral(" خاموش شده بود؛ دوباره روشن شد"));
        // Forwarding is switched back on without rebuilding the rest.
        co_await setForwarding(adapter, true);
        co_await setForwarding(kTunnel, true);
        co_return;
    }
    if (health != PlainHealth::needsRebuild)
        co_return;
    // Built again on the same record: the values from before stay the first ones.
    const SharingOperation operation(m_services.values);
    log(QStringLiteral("اشتراک روی ") + adapter + QStringLiteral(" به هم خورده بود؛ دوباره"));
    // The record still names this adapter, so it is kept. A failure here is only logged: nothing
    // is undone and nothing is thrown.
    if (const std::optional<QString> failure = co_await buildSharing(adapter))
        log(QStringLiteral("اشتراک کابلی نشد: ") + *failure);
}

}
