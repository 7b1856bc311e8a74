/*
 * Starts, stops and queries the Windows Mobile Hotspot by running PowerShell scripts, and lets
 * callers sharing one PendingHotspotStart join a start already running. start either joins the
 * future of that start, or runs startOnce and publishes its result or exception through a promise.
 * startOnce tries the tunnel's own profile, retries while the script reports it pending, then
 * falls back to the ICS way. It records the resulting state in SharingValues. Each start and stop
 * holds a SharingOperation on the shared values for its whole run.
 */
#include "sharing/powershell_hotspot_sharing.h"

#include "sharing/scripts/hotspot_readers.h"
#include "sharing/scripts/hotspot_scripts.h"
#include "sharing/scripts/ics_readers.h"
#include "sharing/scripts/ics_scripts.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_values.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QPromise>
#include <memory>

namespace velmora {

namespace {
// Total runs of the tunnel-profile script, the first included: five retries, so with the default
// 1500 ms pause about 7.5 seconds of waiting.
constexpr int kProfileRuns = 6;

// Built outside the coroutines: this compiler mis-builds records inside them.
SharingState hotspotSharing(const HotspotInfo& info)
{
    SharingState state;
    state.hotspot = true;
    state.hotspotInfo = info;
    return state;
}
}

PendingHotspotStart& PendingHotspotStart::process()
{
    // Allocated once and never freed, so the reference stays valid for any caller until the
    // process ends.
    static PendingHotspotStart* pending = new PendingHotspotStart(); // for the whole run
    return *pending;
}

PowerShellHotspotSharing::PowerShellHotspotSharing(CommandRunner runner, SharingLogSink log, SharingValues& values,
                                                   PendingHotspotStart& pending, Options options)
    : m_runner(std::move(runner))
    , m_log(std::move(log))
    , m_values(values)
    , m_pending(pending)
    , m_options(options)
{
}

void PowerShellHotspotSharing::write(const SharingLogSink& log, const QString& text)
{
    if (log)
        log(QStringLiteral("اشتراک — ") + text);
}

QCoro::Task<HotspotState> PowerShellHotspotSharing::hotspotState()
{
    co_return hotspotReaders::state(co_await m_runner.runPowerShell(hotspotScripts::state()));
}

QCoro::Task<HotspotInfo> PowerShellHotspotSharing::start()
{
    PendingHotspotStart& pending = m_pending;
    if (pending.future) {
        write(m_log, QStringLiteral("شروعِ هاتاسپات از قبل در جریان است؛ همان دنبال میشود"));
        // The future is copied before waiting, since the finishing start resets the shared
        // optional.
        const QFuture<HotspotInfo> joined = *pending.future;
        co_return co_await joined;
    }
    // A new start, remembered while it runs; every later caller gets its result.
    auto promise = std::make_shared<QPromise<HotspotInfo>>();
    promise->start();
    // Each new start takes a fresh number; when it finishes it clears the shared future only if no
    // later start has replaced it meanwhile.
    const quint64 number = ++pending.number;
    pending.future = promise->future();
    std::optional<HotspotInfo> info;
    std::exception_ptr failure;
    try {
        info = co_await startOnce(m_runner, m_log, m_values, m_options);
        // The result or exception goes into the promise before finish(), so joined callers see the
        // same outcome as this caller.
        promise->addResult(*info);
    } catch (...) {
        failure = std::current_exception();
        promise->setException(failure);
    }
    promise->finish();
    if (pending.number == number)
        pending.future.reset();
    // This caller gets the failure too, rethrown only after the promise is settled and the shared
    // future handled.
    if (failure)
        std::rethrow_exception(failure);
    co_return *info;
}

QCoro::Task<HotspotInfo> PowerShellHotspotSharing::startOnce(CommandRunner runner, SharingLogSink log, SharingValues& values,
                                                             Options options)
{
    const SharingOperation operation(values);
    // 1-2.
    write(log, QStringLiteral("هاتاسپات روی تونل…"));
    CommandResult result = co_await runner.runPowerShell(hotspotScripts::tunnelProfileStart());
    // 3. Windows lists the tunnel's profile a little after the tunnel comes up.
    for (int attempt = 2; attempt <= kProfileRuns && result.output.contains(QLatin1String("tunnel-profile-pending")); ++attempt) {
        write(log, QStringLiteral("شبکهی تونل هنوز ثبت نشده؛ تلاش ") + QString::number(attempt));
        co_await QCoro::sleepFor(options.retryPause);
        result = co_await runner.runPowerShell(hotspotScripts::tunnelProfileStart());
    }
    // 4. The last resort.
    bool icsWay = false;
    if (result.output.contains(QLatin1String("tunnel-profile-pending"))) {
        write(log, QStringLiteral("پروفایلِ تونل در فهرستِ ویندوز نیست؛ از راهِ ICS…"));
        result = co_await runner.runPowerShell(hotspotScripts::icsWayStart());
        // icsWay is true only when the fallback exited with 0; a failing fallback leaves it false
        // and is caught by the exit-code check below.
        icsWay = result.exitCode == 0;
    }
    // 5.
    if (result.exitCode != 0) {
        write(log, QStringLiteral("هاتاسپات نشد: ") + icsReaders::shortErrorText(result.output));
        throw SharingError(hotspotReaders::errorText(result.output));
    }
    // 6. A hotspot that shares the home connection instead of the tunnel goes off again.
    if (icsWay && !co_await readIcsStatus(runner)) {
        write(log, QStringLiteral("ICS تونل را عمومی نمیداند؛ هاتاسپات خاموش شد"));
        co_await stopWith(runner, values);
        throw SharingError(QStringLiteral("هاتاسپات روی تونل ننشست. برای اینکه ترافیکِ کنسول بیصدا از اینترنتِ خانگی نرود خاموشش کردم — فعلاً از راه کابل امتحان کن."));
    }
    // 7-8.
    const std::optional<HotspotInfo> info = hotspotReaders::info(result.output);
    if (!info)
        throw SharingError(hotspotReaders::errorText(result.output));
    // The state is recorded only once the output yields info; failures in earlier steps never set
    // the current sharing here.
    values.setCurrentSharing(hotspotSharing(*info));
    // 9.
    write(log, QStringLiteral("هاتاسپات روشن شد — رابط ") + info->adapter.value_or(QStringLiteral("پیدا نشد"))
                   + (icsWay ? QStringLiteral(" (از راه ICS)") : QString()));
    // 10.
    if (!info->adapter) {
        const std::optional<IcsStatus> status = co_await readIcsStatus(runner);
        if (!status)
            write(log, QStringLiteral("ICS تونل را عمومی نمیداند — زیرشبکهی کنسول ساخته نشده"));
        else
            write(log, QStringLiteral("ICS: خصوصی=") + (status->privateName.isEmpty() ? QStringLiteral("هیچ") : status->privateName)
                           + QStringLiteral("، وصل=") + (status->up ? QStringLiteral("بله") : QStringLiteral("نه")));
    }
    // 11.
    co_return *info;
}

QCoro::Task<std::optional<IcsStatus>> PowerShellHotspotSharing::readIcsStatus(CommandRunner runner)
{
    co_return icsReaders::status(co_await runner.runPowerShell(icsScripts::icsStatus()));
}

QCoro::Task<> PowerShellHotspotSharing::stop()
{
    co_await stopWith(m_runner, m_values);
}

QCoro::Task<> PowerShellHotspotSharing::stopWith(CommandRunner runner, SharingValues& values)
{
    const SharingOperation operation(values);
    co_await runner.runPowerShell(hotspotScripts::stop());
}

}
