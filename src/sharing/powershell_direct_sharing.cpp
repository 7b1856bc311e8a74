/*
 * Carries out direct sharing's system work on Windows by running PowerShell scripts through the
 * command runner and reading their output with the direct readers. Set-up checks the allocation
 * before any script runs, then takes the snapshot the script prints. On failure it runs teardown
 * without a snapshot and throws. Teardown and the health check each run one script and turn its
 * final marker line into a result.
 */
#include "sharing/powershell_direct_sharing.h"

#include "sharing/scripts/direct_readers.h"
#include "sharing/scripts/direct_scripts.h"
#include "sharing/sharing_error.h"

namespace velmora {

PowerShellDirectSharing::PowerShellDirectSharing(CommandRunner runner, SharingLogSink log, DirectServices services,
                                                 QString programPath)
    : RoutedDirectSharing(std::move(log), std::move(services))
    , m_runner(std::move(runner))
    , m_programPath(std::move(programPath))
{
}

std::shared_ptr<RoutedDirectSharing> PowerShellDirectSharing::withLog(SharingLogSink log) const
{
    // The copy keeps the same runner, services and program path; only the log sink differs.
    return std::make_shared<PowerShellDirectSharing>(m_runner, std::move(log), services(), m_programPath);
}

QCoro::Task<InterfaceSnapshot> PowerShellDirectSharing::setUp(QString adapter, ConsoleAllocation allocation)
{
    // 1.
    checkAllocation(allocation);
    // 2-3.
    log(QStringLiteral("روی ") + adapter + QStringLiteral(" برای ") + allocation.address + QStringLiteral("…"));
    const CommandResult result =
        co_await m_runner.runPowerShell(directScripts::setUp(adapter, m_programPath, allocation.address));
    // 4-5.
    if (const std::optional<InterfaceSnapshot> snapshot = directReaders::setUpSnapshot(result)) {
        log(QStringLiteral("رابط آماده شد"));
        co_return *snapshot;
    }
    // 6.
    const QString reason = directReaders::shortErrorText(result.output);
    log(QStringLiteral("نشد: ") + reason);
    // A failed set-up is undone before the error leaves, with no snapshot since none was read;
    // teardown's result is ignored and the SharingError follows either way, carrying the reason
    // read before cleanup.
    co_await tearDown(adapter, std::nullopt);
    throw SharingError(reason);
}

QCoro::Task<bool> PowerShellDirectSharing::tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot)
{
    const CommandResult result = co_await m_runner.runPowerShell(directScripts::tearDown(adapter, snapshot));
    if (directReaders::tearDownComplete(result))
        co_return true;
    log(QStringLiteral("پاکسازی کامل نشد: ") + directReaders::shortErrorText(result.output));
    co_return false;
}

QCoro::Task<RoutedHealth> PowerShellDirectSharing::checkHealth(QString adapter)
{
    co_return directReaders::health(co_await m_runner.runPowerShell(directScripts::checkHealth(adapter)));
}

}
