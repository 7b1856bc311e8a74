#include "tunnel/engine_service.h"

#include "app/log_line.h"
#include "app/task_group.h"
#include "platform/elevation.h"
#include "platform/engine_library.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_config_writer.h"
#include "tunnel/tunnel_logging.h"
#include "tunnel/tunnel_setup_error.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

namespace velmora {

namespace {

QStringList machineAddresses()
{
    QStringList addresses;
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        if (face.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : face.addressEntries())
            addresses << entry.ip().toString();
    }
    return addresses;
}

QCoro::Task<> pause(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

}

EngineService::EngineService(CommandRunner runner, Options options, QObject* parent)
    : QObject(parent)
    , m_runner(std::move(runner))
    , m_engineDirectory(options.engineDirectory.isEmpty() ? engineDirectory() : options.engineDirectory)
    , m_executablePath(options.executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : options.executablePath)
    , m_digests(options.digests.value_or(expectedEngineDigests()))
    , m_serviceControl(options.serviceControl ? options.serviceControl : platform::makeServiceControl())
    , m_isElevated(std::move(options.isElevated))
    , m_interfaceAddresses(options.interfaceAddresses ? std::move(options.interfaceAddresses) : machineAddresses)
    , m_interfaceWait(options.interfaceWait)
    , m_interfacePoll(options.interfacePoll)
{
}

EngineService::EngineService(CommandRunner runner, QObject* parent)
    : EngineService(std::move(runner), Options{}, parent)
{
}

QString EngineService::serviceCommandLine(const QString& executablePath, const QString& configPath)
{
    QStringList quoted;
    for (const QString& element : {executablePath, QString::fromLatin1(kHostArgument), configPath, TunnelConfig::kTunnelName})
        quoted << QLatin1Char('"') + element + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

QCoro::Task<> EngineService::bringUp(QString configText, QString localAddress)
{
    QPointer self(this);
    const QString library = m_engineDirectory + QLatin1Char('/') + platform::engineLibraryFileName();
    if (!QFileInfo::exists(library))
        throw TunnelSetupError(TunnelSetupFailure::engineMissing,
                               QStringLiteral("فایلهای موتور تونل کنار برنامه پیدا نشدند. نصب برنامه را دوباره انجام بده."));

    const bool elevated = co_await isElevated();
    if (!self)
        co_return;
    if (!elevated)
        throw TunnelSetupError(TunnelSetupFailure::notElevated,
                               QStringLiteral("برای برقراری تونل، برنامه باید با دسترسی مدیر اجرا شود."));

    co_await verifyEngineFiles(m_engineDirectory, m_digests);
    if (!self)
        co_return;

    const QString configPath = TunnelConfigWriter::write(TunnelConfig::kTunnelName, configText);
    const QString commandLine = serviceCommandLine(m_executablePath, configPath);
    const std::shared_ptr<platform::ServiceControl> control = m_serviceControl;
    QFuture<std::optional<platform::ServiceControlError>> creating =
        QtConcurrent::run([control, commandLine] { return control->createAndStart(commandLine); });
    const std::optional<platform::ServiceControlError> failure = co_await creating;
    if (failure) {
        TunnelConfigWriter::remove(TunnelConfig::kTunnelName);
        throw TunnelSetupError(TunnelSetupFailure::failed, QStringLiteral("تونل بالا نیامد: ") + failure->text());
    }
    if (!self)
        co_return; // the next start collects what is left

    const bool up = co_await waitForInterface(localAddress);
    if (up) {
        TunnelConfigWriter::remove(TunnelConfig::kTunnelName); // the engine has read it
        co_return;
    }
    if (self)
        co_await takeDown();
    throw TunnelSetupError(TunnelSetupFailure::failed, QStringLiteral("سرویس تونل ساخته شد ولی رابط شبکه بالا نیامد."));
}

QCoro::Task<> EngineService::takeDown()
{
    const std::shared_ptr<platform::ServiceControl> control = m_serviceControl;
    try {
        QFuture<void> stopping = QtConcurrent::run([control] { control->stopAndDelete(); });
        co_await stopping;
    } catch (...) {
        logLine(lcTunnel(), QStringLiteral("پایین آوردن تونل نشد: ") + currentExceptionText());
    }
    TunnelConfigWriter::remove(TunnelConfig::kTunnelName);
}

QCoro::Task<> EngineService::collectLeftoverTunnel()
{
    co_await takeDown();
}

QCoro::Task<bool> EngineService::isElevated()
{
    if (m_isElevated)
        co_return co_await m_isElevated();
    co_return co_await platform::isElevated(m_runner);
}

QCoro::Task<bool> EngineService::waitForInterface(QString localAddress)
{
    QPointer self(this);
    const auto list = m_interfaceAddresses;
    const auto poll = m_interfacePoll;
    const QDeadlineTimer deadline(m_interfaceWait);
    while (true) {
        QStringList addresses;
        try {
            addresses = list();
        } catch (...) {
            // Counts as not found; the next look may work.
        }
        if (addresses.contains(localAddress))
            co_return true;
        if (deadline.hasExpired() || !self)
            co_return false;
        co_await pause(std::min(poll, std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime()))));
    }
}

}
