/*
 * Carries out WinNAT sharing's system work on Windows by running PowerShell scripts and reading
 * their output. Set-up and teardown reuse the direct-sharing readers, since these scripts print
 * the same snapshot line and final marker. A failed set-up is torn down without a snapshot and
 * then thrown as a SharingError. examine hands the health script's output to the WinNAT reader for
 * the watched base class.
 */
#include "sharing/powershell_winnat_sharing.h"

#include "sharing/scripts/direct_readers.h"
#include "sharing/scripts/winnat_readers.h"
#include "sharing/scripts/winnat_scripts.h"
#include "sharing/sharing_error.h"

namespace velmora {

PowerShellWinNatSharing::PowerShellWinNatSharing(CommandRunner runner, SharingLogSink log, WinNatServices services)
    : WatchedWinNatSharing(std::move(log), std::move(services))
    , m_runner(std::move(runner))
{
}

std::shared_ptr<WatchedWinNatSharing> PowerShellWinNatSharing::withLog(SharingLogSink log) const
{
    // The copy keeps the same runner and services; only the log sink differs.
    return std::make_shared<PowerShellWinNatSharing>(m_runner, std::move(log), services());
}

QCoro::Task<InterfaceSnapshot> PowerShellWinNatSharing::setUp(QString adapter)
{
    // 1-2.
    log(QStringLiteral("روی ") + adapter + QStringLiteral("…"));
    const CommandResult result = co_await m_runner.runPowerShell(winNatScripts::setUp(adapter));
    // 3-4. The set-up prints the same snapshot line as direct sharing's.
    if (const std::optional<InterfaceSnapshot> snapshot = directReaders::setUpSnapshot(result)) {
        log(QStringLiteral("برقرار شد"));
        co_return *snapshot;
    }
    // 5.
    const QString reason = directReaders::shortErrorText(result.output);
    log(QStringLiteral("نشد: ") + reason);
    // Teardown's result is ignored; the set-up error is thrown either way, with the reason read
    // before the cleanup ran.
    co_await tearDown(adapter, std::nullopt);
    throw SharingError(reason);
}

QCoro::Task<bool> PowerShellWinNatSharing::tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot)
{
    const CommandResult result = co_await m_runner.runPowerShell(winNatScripts::tearDown(adapter, snapshot));
    if (directReaders::tearDownComplete(result))
        co_return true;
    log(QStringLiteral("پاکسازی کامل نشد: ") + directReaders::shortErrorText(result.output));
    co_return false;
}

QCoro::Task<WinNatCheck> PowerShellWinNatSharing::examine(QString adapter)
{
    co_return winNatReaders::check(co_await m_runner.runPowerShell(winNatScripts::checkHealth(adapter)));
}

}
