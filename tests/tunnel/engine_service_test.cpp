/*
 * Unit tests of EngineService with no real engine. A fake service manager records each create and
 * stop. A harness writes engine files with known digests and supplies the elevation check, the
 * interface address list and the address watch. Together they check the order of bring-up: the
 * engine files are verified, then elevation is checked, then the configuration file is written,
 * then the service is created, then the interface is awaited, and the file is removed on every
 * path. Other cases cover leftover collection with lease notes, the running check and command line
 * quoting.
 */
#include "support/coro_test.h"
#include "support/fake_runner.h"
#include "support/temp_data_dir.h"
#include "tunnel/engine_service.h"
#include "tunnel/lease_note.h"
#include "tunnel/tunnel_config_writer.h"
#include "tunnel/tunnel_setup_error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <atomic>
#include <stdexcept>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Records what the bring-up asks of the service manager, and what the configuration file
// held at that moment.
class FakeServiceControl : public platform::ServiceControl
{
public:
    // Records the call and its command line, and keeps the configuration file exactly as it stands
    // at creation, or an empty string if it can't be read. Returning failure, which is nullopt
    // unless a test sets it, decides whether creation succeeds.
    std::optional<platform::ServiceControlError> createAndStart(const QString& commandLine) override
    {
        QMutexLocker lock(&mutex);
        calls << "create";
        commandLines << commandLine;
        QFile file(TunnelConfigWriter::path("velmora"));
        configAtCreate = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        return failure;
    }
    // onStop runs before the optional throw, so a test can both note a lease during the stop and
    // make the stop fail.
    void stopAndDelete() override
    {
        QMutexLocker lock(&mutex);
        calls << "stop";
        if (onStop)
            onStop();
        if (throwOnStop)
            throw std::runtime_error("scm gone");
    }

    bool isRunning() override { return running; }

    QMutex mutex;
    bool running = true;
    QStringList calls;
    QStringList commandLines;
    QString configAtCreate;
    std::optional<platform::ServiceControlError> failure;
    bool throwOnStop = false;
    std::function<void()> onStop;
};

QByteArray sha256(const QByteArray& bytes)
{
    // Lower-case hex digest of the given bytes.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

struct Harness
{
    Harness()
    {
        writeEngineFile("libVelmoraEngine.so", "engine bytes");
        writeEngineFile("wintun.dll", "driver bytes");
        // The driver's digest is stored in upper case, yet bringsUpInOrderAndRemovesTheFile
        // succeeds with these digests.
        digests = {{"libVelmoraEngine.so", sha256("engine bytes")}, {"wintun.dll", sha256("driver bytes").toUpper()}};
    }

    void writeEngineFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(engineDir.filePath(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }

    std::unique_ptr<EngineService> service()
    {
        EngineService::Options options;
        options.engineDirectory = engineDir.path();
        options.executablePath = "/opt/Velmora App/velmora";
        options.digests = digests;
        options.serviceControl = control;
        // Counts every elevation check, so a test can prove the check never ran.
        options.isElevated = [this]() -> QCoro::Task<bool> {
            ++elevationChecks;
            co_return elevated;
        };
        // Each call counts as one poll. With pollsUntilUp 3, the first two calls return only the
        // machine address and the third call adds 10.66.0.2.
        options.interfaceAddresses = [this] {
            ++polls;
            return polls >= pollsUntilUp ? QStringList{"192.168.1.20", "10.66.0.2"} : QStringList{"192.168.1.20"};
        };
        options.interfaceWait = wait;
        options.interfacePoll = poll;
        // The machine's own address changes must not wake these waits.
        options.addressWatch = [this] {
            auto made = std::make_unique<platform::AddressWatch>();
            // Held as a QPointer, so it reads as null once the service deletes the watch or before
            // one is made.
            watch = made.get();
            return made;
        };
        return std::make_unique<EngineService>(runner.runner(), options);
    }

    // Runs one bring-up on a fresh service. It gives the thrown TunnelSetupError, or nullopt if
    // none is thrown.
    std::optional<TunnelSetupError> bringUpFails()
    {
        auto engine = service();
        return test::runTaskExpectingThrow<TunnelSetupError>(engine->bringUp("[Interface]\n", "10.66.0.2"));
    }

    bool configFileExists() const { return QFile::exists(TunnelConfigWriter::path("velmora")); }

    test::TempDataDir data;
    QTemporaryDir engineDir;
    QList<EngineDigest> digests;
    test::FakeRunner runner;
    std::shared_ptr<FakeServiceControl> control = std::make_shared<FakeServiceControl>();
    bool elevated = true;
    int elevationChecks = 0;
    std::atomic<int> polls{0};
    int pollsUntilUp = 3;
    std::chrono::milliseconds wait = 600ms;
    std::chrono::milliseconds poll = 50ms;
    QPointer<platform::AddressWatch> watch;
};

}

class EngineServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bringsUpInOrderAndRemovesTheFile()
    {
        Harness h;
        auto engine = h.service();
        // A service that succeeds is never stopped, so only "create" is recorded.
        QVERIFY(test::runVoidTask(engine->bringUp("[Interface]\nAddress = 10.66.0.2/24\n", "10.66.0.2")));
        QCOMPARE(h.control->calls, QStringList{"create"});
        const QString path = TunnelConfigWriter::path("velmora");
        // Every element is quoted, so the space in the executable path survives.
        QCOMPARE(h.control->commandLines.value(0),
                 "\"/opt/Velmora App/velmora\" \"--velmora-engine-service\" \"" + path + "\" \"velmora\"");
        QCOMPARE(h.control->configAtCreate, QString("[Interface]\nAddress = 10.66.0.2/24\n"));
        // Three polls: the address shows on the third, as set by pollsUntilUp.
        QCOMPARE(h.polls.load(), 3);
        QVERIFY(!h.configFileExists());
    }

    void missingLibraryFailsBeforeElevation()
    {
        Harness h;
        h.elevated = false;
        QFile::remove(h.engineDir.filePath("libVelmoraEngine.so"));
        const auto error = h.bringUpFails();
        QVERIFY(error);
        QCOMPARE(error->kind, TunnelSetupFailure::engineMissing);
        QCOMPARE(error->message, QString("فایلهای موتور تونل کنار برنامه پیدا نشدند. نصب برنامه را دوباره انجام بده."));
        // Elevation is false here too, but the missing library is reported first and the elevation
        // check never runs.
        QCOMPARE(h.elevationChecks, 0);
        QVERIFY(h.control->calls.isEmpty());
    }

    void notElevatedCreatesNoService()
    {
        Harness h;
        h.elevated = false;
        const auto error = h.bringUpFails();
        QVERIFY(error);
        QCOMPARE(error->kind, TunnelSetupFailure::notElevated);
        QCOMPARE(error->message, QString("برای برقراری تونل، برنامه باید با دسترسی مدیر اجرا شود."));
        QVERIFY(h.control->calls.isEmpty());
        QVERIFY(!h.configFileExists());
    }

    void changedEngineFileIsTampered_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("message");
        QTest::newRow("changed driver") << "wintun.dll" << false
                                        << "فایل wintun.dll با نسخهای که همراه برنامه آمده یکی نیست. برنامه را دوباره از سایت دانلود کن.";
        QTest::newRow("changed engine") << "libVelmoraEngine.so" << false
                                        << "فایل libVelmoraEngine.so با نسخهای که همراه برنامه آمده یکی نیست. برنامه را دوباره از سایت دانلود کن.";
        // For an unreadable file the message starts with this text and goes on with a reason, so
        // the case compares only the start.
        QTest::newRow("missing driver") << "wintun.dll" << true << "فایل wintun.dll خوانده نشد: ";
    }

    void changedEngineFileIsTampered()
    {
        QFETCH(QString, file);
        QFETCH(bool, remove);
        QFETCH(QString, message);
        Harness h;
        if (remove)
            QFile::remove(h.engineDir.filePath(file));
        else
            h.writeEngineFile(file, "patched");
        const auto error = h.bringUpFails();
        QVERIFY(error);
        QCOMPARE(error->kind, TunnelSetupFailure::engineTampered);
        QVERIFY2(error->message.startsWith(message), qPrintable(error->message));
        QVERIFY(h.control->calls.isEmpty());
        QVERIFY(!h.configFileExists());
    }

    void emptyDigestIsNotChecked()
    {
        Harness h;
        h.writeEngineFile("wintun.dll", "anything");
        // Clearing the driver's digest lets the changed driver pass, while the library still has
        // to match its digest.
        h.digests[1].sha256.clear();
        QVERIFY(test::runVoidTask(verifyEngineFiles(h.engineDir.path(), h.digests)));
    }

    void serviceFailureRemovesTheFile_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        // A code of 0 leaves the brackets out of the message. Any other code is appended as shown.
        QTest::newRow("with code") << qint64(1073) << "تونل بالا نیامد: ساخت سرویس شکست خورد (کد 1073)";
        QTest::newRow("without code") << qint64(0) << "تونل بالا نیامد: ساخت سرویس شکست خورد";
    }

    void serviceFailureRemovesTheFile()
    {
        QFETCH(qint64, code);
        QFETCH(QString, message);
        Harness h;
        h.control->failure = platform::ServiceControlError{"ساخت سرویس شکست خورد", code};
        const auto error = h.bringUpFails();
        QVERIFY(error);
        QCOMPARE(error->kind, TunnelSetupFailure::failed);
        QCOMPARE(error->message, message);
        QVERIFY(!h.configFileExists());
        // No poll at all: after creation fails, no interface wait starts.
        QCOMPARE(h.polls.load(), 0);
    }

    void interfaceThatNeverAppearsTakesTheServiceDown()
    {
        Harness h;
        h.pollsUntilUp = 1000;
        QElapsedTimer timer;
        timer.start();
        const auto error = h.bringUpFails();
        QVERIFY(error);
        QCOMPARE(error->kind, TunnelSetupFailure::failed);
        QCOMPARE(error->message, QString("سرویس تونل ساخته شد ولی رابط شبکه بالا نیامد."));
        // Polling every 50 ms for 600 ms gives about 12 looks. The range 10 to 14 allows for timer
        // slack, and the elapsed time must reach nearly the full wait.
        QVERIFY(timer.elapsed() >= 550);
        QVERIFY(h.polls.load() >= 10 && h.polls.load() <= 14); // every 50 ms for 600 ms
        // After the wait runs out, the created service is stopped.
        QCOMPARE(h.control->calls, (QStringList{"create", "stop"}));
        QVERIFY(!h.configFileExists());
    }

    void addedAddressLooksAgainAtOnce()
    {
        Harness h;
        // With both intervals at 60 s, no timed look can come within the 10 s limit. Only the
        // watch's added signal can cause the second poll, where the address shows.
        h.wait = 60s;
        h.poll = 60s;
        h.pollsUntilUp = 2;
        auto engine = h.service();
        QTimer::singleShot(50ms, [&h] {
            // The guard covers the watch not made yet or already deleted.
            if (h.watch)
                Q_EMIT h.watch->added();
        });
        QCOMPARE(test::runTask(engine->waitForInterface("10.66.0.2"), 10s), std::optional<bool>(true));
        // Two polls: the first look, then the one the signal caused.
        QCOMPARE(h.polls.load(), 2);
    }

    void takeDownNeverThrowsAndRemovesALeftFile()
    {
        Harness h;
        // A file left over as from a crash, and a stop that throws. Collection must still finish
        // and remove the file.
        TunnelConfigWriter::write("velmora", "left from a crash");
        h.control->throwOnStop = true;
        auto engine = h.service();
        QVERIFY(test::runVoidTask(engine->collectLeftoverTunnel()));
        QCOMPARE(h.control->calls, QStringList{"stop"});
        QVERIFY(!h.configFileExists());
    }

    // The lease a crashed run noted beside its tunnel goes back with the leftover tunnel;
    // without a login to release it with, the note waits for a start that has one.
    void leftoverCollectionReleasesTheNotedLease()
    {
        Harness h;
        LeaseNote::keep("lease-7");
        auto engine = h.service();
        QVERIFY(test::runVoidTask(engine->collectLeftoverTunnel()));
        QCOMPARE(LeaseNote::read(), std::optional<QString>("lease-7"));

        QStringList released;
        EngineService::LeaseRelease release = [&released](QString leaseId) -> QCoro::Task<bool> {
            released << leaseId;
            co_return true;
        };
        QVERIFY(test::runVoidTask(engine->collectLeftoverTunnel(release)));
        QCOMPARE(released, QStringList{"lease-7"});
        QVERIFY(!LeaseNote::read());
        // Both collections stop the leftover service, with or without a release.
        QCOMPARE(h.control->calls, (QStringList{"stop", "stop"}));
    }

    void theLeftoverCollectionReleasesOnlyWhatAnEarlierRunNoted()
    {
        Harness h;
        LeaseNote::keep("lease-old");
        LeaseNote::keep("lease-trial");
        auto engine = h.service();
        // A connect of this run notes its lease while the old tunnel is being taken down.
        h.control->onStop = [] { LeaseNote::keep("lease-live"); };
        QStringList released;
        EngineService::LeaseRelease release = [&released](QString leaseId) -> QCoro::Task<bool> {
            released << leaseId;
            co_return leaseId != "lease-trial"; // this one got no answer
        };
        QVERIFY(test::runVoidTask(engine->collectLeftoverTunnel(release)));
        QCOMPARE(released, (QStringList{"lease-old", "lease-trial"}));
        // lease-old is released and dropped. lease-trial stays because its release gave false.
        // lease-live, noted during the stop, is neither released nor dropped.
        QCOMPARE(LeaseNote::readAll(), (QStringList{"lease-trial", "lease-live"}));
    }

    void isRunningNeedsTheServiceAndTheAddress()
    {
        Harness h;
        // From the first poll on, the list holds 10.66.0.2.
        h.pollsUntilUp = 0;
        auto engine = h.service();
        QCOMPARE(test::runTask(engine->isRunning("10.66.0.2")), std::optional<bool>(true));
        QCOMPARE(test::runTask(engine->isRunning("10.66.0.9")), std::optional<bool>(false));
        h.control->running = false;
        // The address is present, but a service that isn't running still gives false.
        QCOMPARE(test::runTask(engine->isRunning("10.66.0.2")), std::optional<bool>(false));
    }

    void commandLineQuotesEveryElement()
    {
        // The flag and the tunnel name are quoted like the paths. The spaces in both paths stay
        // inside their quotes.
        QCOMPARE(EngineService::serviceCommandLine("C:\\Program Files\\Velmora\\velmora.exe", "C:\\Users\\a b\\tunnels\\velmora.conf"),
                 QString("\"C:\\Program Files\\Velmora\\velmora.exe\" \"--velmora-engine-service\" "
                         "\"C:\\Users\\a b\\tunnels\\velmora.conf\" \"velmora\""));
    }
};

QTEST_GUILESS_MAIN(EngineServiceTest)
#include "engine_service_test.moc"
