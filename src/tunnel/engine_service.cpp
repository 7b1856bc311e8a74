/*
 * Brings the engine's tunnel service up, takes it down, and answers whether it is still there. The
 * constructor fills each unset option with its platform default. bringUp copies those members into
 * locals before its first suspension, and the free helpers also take copies. bringUp's steps run
 * in a fixed order: library present, elevation, file digests, configuration written, service
 * created on a worker thread, then a wait for the address. A failure after the service exists
 * stops it again. collectLeftoverTunnel reads the lease note before takeDown and then releases
 * each noted lease.
 */
#include "tunnel/engine_service.h"

#include "app/log_line.h"
#include "app/task_group.h"
#include "platform/elevation.h"
#include "platform/engine_library.h"
#include "tunnel/lease_note.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_config_writer.h"
#include "tunnel/tunnel_logging.h"
#include "tunnel/tunnel_setup_error.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QtConcurrent>

namespace velmora {

namespace {

// Gives the text form of each address on each non-loopback interface, of any protocol; an
// interface with no addresses adds nothing.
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

}

// Each empty or unset option is replaced by its default once, here; isElevated alone stays empty
// and is resolved on each call in isElevated(). The wait and poll are taken as given, with no
// range check.
EngineService::EngineService(CommandRunner runner, Options options, QObject* parent)
    : QObject(parent)
    , m_runner(std::move(runner))
    , m_engineDirectory(options.engineDirectory.isEmpty() ? engineDirectory() : options.engineDirectory)
    , m_executablePath(options.executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : options.executablePath)
    , m_digests(options.digests.value_or(expectedEngineDigests()))
    , m_serviceControl(options.serviceControl ? options.serviceControl : platform::makeServiceControl())
    , m_isElevated(std::move(options.isElevated))
    , m_interfaceAddresses(options.interfaceAddresses ? std::move(options.interfaceAddresses) : machineAddresses)
    , m_addressWatch(options.addressWatch ? std::move(options.addressWatch) : platform::AddressWatch::start)
    , m_interfaceWait(options.interfaceWait)
    , m_interfacePoll(options.interfacePoll)
{
}

// Same as passing a default Options, so every default of the constructor above applies.
EngineService::EngineService(CommandRunner runner, QObject* parent)
    : EngineService(std::move(runner), Options{}, parent)
{
}

// Wraps each of the four elements in double quotes, so a path holding a space stays one argument;
// e.g. C:/App/v.exe becomes "C:\App\v.exe", followed by the quoted host argument, the config path
// and "velmora".
QString EngineService::serviceCommandLine(const QString& executablePath, const QString& configPath)
{
    // Qt hands out paths with "/"; the service manager starts the image path as written.
    QStringList quoted;
    for (const QString& element : {QDir::toNativeSeparators(executablePath),
                                   QString::fromLatin1(platform::ServiceControl::kHostArgument),
                                   QDir::toNativeSeparators(configPath), TunnelConfig::kTunnelName})
        quoted << QLatin1Char('"') + element + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

namespace {

// The steps below run on copies of what they need: the service object may be gone when
// they resume, and a bring-up that has started goes to its end all the same.

QCoro::Task<> stopService(std::shared_ptr<platform::ServiceControl> control)
{
    // A failure to stop or delete is only logged, and the configuration file is removed after it
    // either way.
    try {
        // stopAndDelete blocks, so it runs on a worker; the lambda holds its own shared_ptr, so
        // the control lives until the call returns.
        QFuture<void> stopping = QtConcurrent::run([control] { control->stopAndDelete(); });
        co_await stopping;
    } catch (...) {
        logLine(lcTunnel(), QStringLiteral("پایین آوردن تونل نشد: ") + currentExceptionText());
    }
    TunnelConfigWriter::remove(TunnelConfig::kTunnelName);
}

// What waits for the tunnel's address: the listing and the watch that wakes it.
struct AddressWait
{
    // Gives the addresses present now; if it throws, that round counts as not found.
    std::function<QStringList()> list;
    // Makes the watch whose added signal cuts a pause short; it may return null.
    std::function<std::unique_ptr<platform::AddressWatch>()> watch;
    // The whole time allowed, counted from the start of waitForAddress.
    std::chrono::milliseconds wait;
    // The longest pause between two listings.
    std::chrono::milliseconds poll;
};

// Returns true as soon as a listing holds the address, and false once the deadline has passed
// without it. Without wake-ups, with a 10 s wait and a 400 ms poll, the listing runs about every
// 400 ms, and the last pause shrinks to the time left.
QCoro::Task<bool> waitForAddress(AddressWait how, QString address)
{
    const QDeadlineTimer deadline(how.wait);
    // Watching starts before the first look, so an address that comes between the two
    // still wakes the wait.
    std::unique_ptr<platform::AddressWatch> watch = how.watch();
    // Needed because the pause below waits on watch.get(), which must not be null.
    if (!watch)
        watch = std::make_unique<platform::AddressWatch>(); // silent: the listing alone
    while (true) {
        QStringList addresses;
        try {
            addresses = how.list();
        } catch (...) {
            // Counts as not found; the next look may work.
        }
        if (addresses.contains(address))
            co_return true;
        // Checked after the look, so even a zero wait gets one listing.
        if (deadline.hasExpired())
            co_return false;
        // Near the deadline remainingTime can be 0; clamping it to at least 1 ms keeps the pause
        // from being zero.
        const auto pause = std::min(how.poll, std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime())));
        // Resumes on the signal or when the pause elapses; which one happened is not used, and the
        // loop simply looks again.
        auto woken = qCoro(watch.get(), &platform::AddressWatch::added, pause);
        co_await std::move(woken); // an address came, or the fall-back's time to look
    }
}

}

// Nothing is written until the library, elevation and digests pass. After the write, the file is
// removed when creation reports failure, on success, and through stopService when the address
// never comes.
QCoro::Task<> EngineService::bringUp(QString configText, QString localAddress)
{
    // Copied before the first co_await, since the object may be destroyed while this task is
    // suspended.
    const QString engineFolder = m_engineDirectory;
    const QList<EngineDigest> digests = m_digests;
    const QString executablePath = m_executablePath;
    const std::shared_ptr<platform::ServiceControl> control = m_serviceControl;
    const AddressWait addressWait{m_interfaceAddresses, m_addressWatch, m_interfaceWait, m_interfacePoll};

    // Only the engine library's presence is checked here; the digests of the engine files are
    // checked after elevation.
    if (!QFileInfo::exists(engineFolder + QLatin1Char('/') + platform::engineLibraryFileName()))
        throw TunnelSetupError(TunnelSetupFailure::engineMissing,
                               QStringLiteral("فایلهای موتور تونل کنار برنامه پیدا نشدند. نصب برنامه را دوباره انجام بده."));

    QCoro::Task<bool> elevation = isElevated();
    if (!co_await std::move(elevation))
        throw TunnelSetupError(TunnelSetupFailure::notElevated,
                               QStringLiteral("برای برقراری تونل، برنامه باید با دسترسی مدیر اجرا شود."));

    QCoro::Task<> verifying = verifyEngineFiles(engineFolder, digests);
    co_await std::move(verifying);

    // The write may throw ConfigWriteError, which ends the task before any service is created.
    const QString configPath = TunnelConfigWriter::write(TunnelConfig::kTunnelName, configText);
    const QString commandLine = serviceCommandLine(executablePath, configPath);
    // createAndStart blocks, so it runs on a worker; its failure comes back as an optional error
    // value.
    QFuture<std::optional<platform::ServiceControlError>> creating =
        QtConcurrent::run([control, commandLine] { return control->createAndStart(commandLine); });
    const std::optional<platform::ServiceControlError> failure = co_await creating;
    if (failure) {
        TunnelConfigWriter::remove(TunnelConfig::kTunnelName);
        throw TunnelSetupError(TunnelSetupFailure::failed, QStringLiteral("تونل بالا نیامد: ") + failure->text());
    }

    QCoro::Task<bool> waiting = waitForAddress(addressWait, localAddress);
    // On success the service keeps running; only the file holding the private key goes.
    if (co_await std::move(waiting)) {
        TunnelConfigWriter::remove(TunnelConfig::kTunnelName); // the engine has read it
        co_return;
    }
    // The service exists but the address never showed, so it is stopped and deleted before the
    // error and no half-up tunnel stays behind.
    QCoro::Task<> stopping = stopService(control);
    co_await std::move(stopping);
    throw TunnelSetupError(TunnelSetupFailure::failed, QStringLiteral("سرویس تونل ساخته شد ولی رابط شبکه بالا نیامد."));
}

QCoro::Task<> EngineService::takeDown()
{
    QCoro::Task<> stopping = stopService(m_serviceControl);
    co_await std::move(stopping);
}

QCoro::Task<> EngineService::collectLeftoverTunnel(LeaseRelease release)
{
    // Read first: once the taking down is awaited, a connect of this run may note its own.
    const QStringList leaseIds = LeaseNote::readAll();
    // Awaited even when the note is empty, so a leftover service is removed on every start.
    co_await takeDown();
    if (!release)
        co_return; // without a login the note waits for a start that has one
    // Releases run one after another; a failed release keeps its id on the note for a later start.
    for (const QString& leaseId : leaseIds) {
        QCoro::Task<bool> releasing = release(leaseId);
        if (co_await std::move(releasing))
            LeaseNote::forget(leaseId);
    }
}

QCoro::Task<bool> EngineService::isElevated()
{
    // Uses the injected check when one is set, otherwise the platform check through the command
    // runner.
    QCoro::Task<bool> check = m_isElevated ? m_isElevated() : platform::isElevated(m_runner);
    co_return co_await std::move(check);
}

QCoro::Task<bool> EngineService::isRunning(QString localAddress)
{
    // Copied before the first suspension, as in bringUp.
    const std::shared_ptr<platform::ServiceControl> control = m_serviceControl;
    const auto interfaceAddresses = m_interfaceAddresses;
    bool running = false;
    try {
        QFuture<bool> asking = QtConcurrent::run([control] { return control->isRunning(); });
        running = co_await asking;
        // The listing is consulted only after the service answers yes; a listing that throws lands
        // in the catch and answers false.
        running = running && interfaceAddresses().contains(localAddress);
    } catch (...) {
        running = false;
    }
    co_return running;
}

QCoro::Task<bool> EngineService::waitForInterface(QString localAddress)
{
    // The same wait as the last step of bringUp, but a false result neither stops the service nor
    // throws.
    QCoro::Task<bool> waiting = waitForAddress({m_interfaceAddresses, m_addressWatch, m_interfaceWait, m_interfacePoll}, localAddress);
    co_return co_await std::move(waiting);
}

}
