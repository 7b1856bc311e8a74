#include "sharing/linux/linux_ics_sharing.h"

#include "sharing/kernel_readers.h"
#include "sharing/linux/link_lookups.h"
#include "sharing/scripts/ics_readers.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_values.h"

#include <vector>

namespace velmora {

using namespace linkLookups;

const QString LinuxIcsSharing::kTable = QStringLiteral("velmora_share");
const QString LinuxIcsSharing::kWinNatTable = QStringLiteral("velmora_winnat");

namespace {
const QString kGateway = QStringLiteral("192.168.137.1");
const QString kNetwork = QStringLiteral("192.168.137.0/24");
const QString kSecondDns = QStringLiteral("192.168.137.2");
const QString kTunnel = QStringLiteral("velmora");

ShareableAdapter adapterOf(const kernelReaders::Link& link)
{
    return ShareableAdapter{link.name, link.kind, link.carrier};
}

IcsStatus statusOf(const QString& adapter, bool up)
{
    return IcsStatus{adapter, up};
}

using Steps = std::vector<std::pair<QString, QStringList>>;

Steps shareSteps(const QString& adapter, const QString& forwardingBefore)
{
    const QString comment = QLatin1Char('"') + kernelReaders::shareComment({adapter, forwardingBefore}) + QLatin1Char('"');
    return {
        {QStringLiteral("ip"), args("link", "set", "dev", adapter, "up", "mtu", "1384")},
        {QStringLiteral("ip"), args("-4", "addr", "replace", kGateway + QStringLiteral("/24"), "dev", adapter)},
        {QStringLiteral("nft"), args("add", "table", "ip", LinuxIcsSharing::kTable, "{", "comment", comment, ";", "}")},
        {QStringLiteral("nft"), args("add", "chain", "ip", LinuxIcsSharing::kTable, "postrouting", "{", "type", "nat",
                                     "hook", "postrouting", "priority", "srcnat", ";", "}")},
        {QStringLiteral("nft"), args("add", "rule", "ip", LinuxIcsSharing::kTable, "postrouting", "ip", "saddr", kNetwork,
                                     "oifname", QLatin1Char('"') + kTunnel + QLatin1Char('"'), "masquerade")},
        {QStringLiteral("sysctl"), args("-w", "net.ipv4.ip_forward=1")},
    };
}
}

LinuxIcsSharing::LinuxIcsSharing(CommandRunner runner, SharingLogSink log, SharingValues& values)
    : m_runner(std::move(runner))
    , m_log(std::move(log))
    , m_values(values)
{
}

void LinuxIcsSharing::log(const QString& text)
{
    if (m_log)
        m_log(QStringLiteral("اشتراک — ") + text);
}

QCoro::Task<CommandResult> LinuxIcsSharing::run(QString program, QStringList arguments)
{
    co_return co_await m_runner.runProgram(program, arguments);
}

QCoro::Task<QList<ShareableAdapter>> LinuxIcsSharing::listAdapters()
{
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
    co_return result.exitCode == 0;
}

QCoro::Task<std::optional<IcsStatus>> LinuxIcsSharing::icsStatus()
{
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

QCoro::Task<std::optional<QString>> LinuxIcsSharing::buildSharing(QString adapter)
{
    if (!kernelReaders::isPlainLinkName(adapter))
        co_return QStringLiteral("نامِ رابط پذیرفتنی نیست");
    const CommandResult forwarding = co_await run(QStringLiteral("sysctl"), args("-n", "net.ipv4.ip_forward"));
    const QString before = forwarding.output.trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    // A table of an earlier run goes first, so the comment always tells the truth.
    co_await disableAllIcs();
    const Steps steps = shareSteps(adapter, before);
    for (const auto& [program, arguments] : steps) {
        const CommandResult result = co_await run(program, arguments);
        if (result.exitCode != 0)
            co_return icsReaders::shortErrorText(result.output);
    }
    co_return std::nullopt;
}

QCoro::Task<ConsoleSettings> LinuxIcsSharing::startCableIcs(QString adapter, QString dns2)
{
    const SharingOperation operation(m_values);
    log(QStringLiteral("اشتراک کابلی روی ") + adapter + QStringLiteral("…"));
    const std::optional<QString> failure = co_await buildSharing(adapter);
    if (!failure) {
        const ConsoleSettings settings = ConsoleSettings::icsValues(dns2);
        SharingState state;
        state.settings = settings;
        state.adapter = adapter;
        m_values.setCurrentSharing(state);
        co_return settings;
    }
    log(QStringLiteral("اشتراک کابلی نشد: ") + *failure);
    co_await disableAllIcs();
    throw SharingError(QStringLiteral("اشتراک برقرار نشد. ") + *failure);
}

QCoro::Task<> LinuxIcsSharing::stopCableIcs(QString adapter)
{
    const SharingOperation operation(m_values);
    log(QStringLiteral("اشتراک برداشته شد (") + adapter + QStringLiteral(")"));
    m_values.setCurrentSharing(std::nullopt);
    co_await disableAllIcs();
    co_await removeConsoleDnsAddress();
    if (kernelReaders::isPlainLinkName(adapter))
        co_await run(QStringLiteral("ip"), args("link", "set", "dev", adapter, "mtu", "1500"));
}

QCoro::Task<bool> LinuxIcsSharing::assignConsoleDnsAddress(QString address, QString adapter, bool skipAsSource)
{
    // Linux has no "skip as source" flag; a second address on the same network is a
    // secondary one, which the kernel does not pick as a source while the first is there.
    Q_UNUSED(skipAsSource);
    if (!kernelReaders::isPlainLinkName(adapter))
        co_return false;
    const CommandResult listing = co_await run(QStringLiteral("ip"), args("-j", "-4", "addr", "show"));
    const CommandResult linkListing = co_await run(QStringLiteral("ip"), args("-j", "-d", "link", "show"));
    const QList<kernelReaders::Link> links = kernelReaders::links(linkListing.output);
    bool present = false;
    for (const kernelReaders::LinkAddress& held : kernelReaders::addresses(listing.output)) {
        if (held.address != address)
            continue;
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
    for (const kernelReaders::LinkAddress& held : kernelReaders::addresses(listing.output))
        if (held.address == kSecondDns)
            co_await run(QStringLiteral("ip"), args("-4", "addr", "del", kSecondDns + QStringLiteral("/24"), "dev", held.link));
}

QCoro::Task<> LinuxIcsSharing::disableAllIcs()
{
    const CommandResult table = co_await run(QStringLiteral("nft"), args("list", "table", "ip", kTable));
    if (table.exitCode != 0)
        co_return;
    const std::optional<kernelReaders::ShareRecord> record = kernelReaders::shareRecord(table.output);
    co_await run(QStringLiteral("nft"), args("delete", "table", "ip", kTable));
    if (!record)
        co_return;
    co_await run(QStringLiteral("sysctl"), args("-w", QStringLiteral("net.ipv4.ip_forward=") + record->forwarding));
    co_await run(QStringLiteral("ip"), args("-4", "addr", "del", kGateway + QStringLiteral("/24"), "dev", record->adapter));
}

QCoro::Task<bool> LinuxIcsSharing::dropLeftoverNatAndCheckTunnel()
{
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

}
