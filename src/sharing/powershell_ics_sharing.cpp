/*
 * Implements ICS cable sharing on Windows: each method runs one PowerShell script through the
 * command runner and reads its output with the ICS readers. Starting and stopping hold a
 * SharingOperation on the shared values and keep its current sharing in step with the system. A
 * successful start records settings and adapter, and a failed start disables all ICS and throws.
 * Stop clears the record before undoing ICS, the console DNS address and the adapter's set-up.
 */
#include "sharing/powershell_ics_sharing.h"

#include "sharing/scripts/ics_readers.h"
#include "sharing/scripts/ics_scripts.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_values.h"

namespace velmora {

PowerShellIcsSharing::PowerShellIcsSharing(CommandRunner runner, SharingLogSink log, SharingValues& values,
                                           QString programPath)
    : m_runner(std::move(runner))
    , m_log(std::move(log))
    , m_values(values)
    , m_programPath(std::move(programPath))
{
}

void PowerShellIcsSharing::log(const QString& text)
{
    // Nothing is written when no sink was given.
    if (m_log)
        m_log(QStringLiteral("اشتراک — ") + text);
}

QCoro::Task<QList<ShareableAdapter>> PowerShellIcsSharing::listAdapters()
{
    co_return icsReaders::adapters(co_await m_runner.runPowerShell(icsScripts::listAdapters()));
}

QCoro::Task<bool> PowerShellIcsSharing::tunnelIsSharedPublic()
{
    co_return icsReaders::sharedPublic(co_await m_runner.runPowerShell(icsScripts::tunnelSharedPublic()));
}

QCoro::Task<std::optional<IcsStatus>> PowerShellIcsSharing::icsStatus()
{
    co_return icsReaders::status(co_await m_runner.runPowerShell(icsScripts::icsStatus()));
}

QCoro::Task<std::optional<QString>> PowerShellIcsSharing::dhcpPortOwner()
{
    co_return icsReaders::dhcpOwner(co_await m_runner.runPowerShell(icsScripts::dhcpPortOwner()));
}

QCoro::Task<ConsoleSettings> PowerShellIcsSharing::startCableIcs(QString adapter, QString dns2)
{
    const SharingOperation operation(m_values);
    log(QStringLiteral("اشتراک کابلی روی ") + adapter + QStringLiteral("…"));
    const CommandResult result = co_await m_runner.runPowerShell(icsScripts::startCableIcs(adapter));
    // Success needs both a zero exit code and the reader's ok; a zero exit without it still counts
    // as a failure.
    if (result.exitCode == 0 && icsReaders::saysOk(result)) {
        const ConsoleSettings settings = ConsoleSettings::icsValues(dns2);
        SharingState state;
        state.settings = settings;
        state.adapter = adapter;
        m_values.setCurrentSharing(state);
        co_return settings;
    }
    const QString reason = icsReaders::shortErrorText(result.output);
    log(QStringLiteral("اشتراک کابلی نشد: ") + reason);
    // A failed start disables every ICS sharing, not only this adapter's, before the SharingError
    // is thrown.
    co_await disableAllIcs();
    throw SharingError(QStringLiteral("اشتراک برقرار نشد. ") + reason);
}

QCoro::Task<> PowerShellIcsSharing::stopCableIcs(QString adapter)
{
    const SharingOperation operation(m_values);
    log(QStringLiteral("اشتراک برداشته شد (") + adapter + QStringLiteral(")"));
    // The record is cleared before any script runs.
    m_values.setCurrentSharing(std::nullopt);
    co_await disableAllIcs();
    co_await removeConsoleDnsAddress();
    // The adapter's own stop script runs last, after ICS and the console DNS address have been
    // removed.
    co_await m_runner.runPowerShell(icsScripts::stopCableIcs(adapter));
}

QCoro::Task<bool> PowerShellIcsSharing::assignConsoleDnsAddress(QString address, QString adapter, bool skipAsSource)
{
    const CommandResult result =
        co_await m_runner.runPowerShell(icsScripts::assignConsoleDnsAddress(address, adapter, skipAsSource));
    // Only the reader's ok counts here; the exit code is not checked separately.
    co_return icsReaders::saysOk(result);
}

QCoro::Task<bool> PowerShellIcsSharing::openConsoleDnsFirewall()
{
    co_return icsReaders::saysOk(co_await m_runner.runPowerShell(icsScripts::openConsoleDnsFirewall(m_programPath)));
}

QCoro::Task<> PowerShellIcsSharing::removeConsoleDnsAddress()
{
    co_await m_runner.runPowerShell(icsScripts::removeConsoleDnsAddress());
}

QCoro::Task<> PowerShellIcsSharing::disableAllIcs()
{
    co_await m_runner.runPowerShell(icsScripts::disableAllIcs());
}

QCoro::Task<bool> PowerShellIcsSharing::dropLeftoverNatAndCheckTunnel()
{
    co_return icsReaders::tunnelUp(co_await m_runner.runPowerShell(icsScripts::leftoverTunnelCheck()));
}

QCoro::Task<> PowerShellIcsSharing::resetConsoleMtus()
{
    co_await m_runner.runPowerShell(icsScripts::resetConsoleMtus());
}

}
