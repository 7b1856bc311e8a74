// The wait for the tunnel's address against the kernel: an address added to an interface
// of the test's own namespace wakes it at once, long before its next look at the list.
#include "support/coro_test.h"
#include "support/network_namespace.h"
#include "support/program_run.h"
#include "support/temp_data_dir.h"
#include "tunnel/engine_service.h"

#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// The fall-back listing comes only after the run's limit: only a notice can end the wait.
constexpr auto kSlowListing = 60s;

std::unique_ptr<EngineService> waitingService()
{
    EngineService::Options options;
    options.interfaceWait = kSlowListing;
    options.interfacePoll = kSlowListing;
    return std::make_unique<EngineService>(CommandRunner::system(), options);
}

void addAddressSoon(const QString& device, const QString& address)
{
    const QString prefix = address.contains(':') ? "/128" : "/32";
    QTimer::singleShot(200ms, [device, address, prefix] {
        const test::Run added = test::run("ip", {"addr", "add", address + prefix, "dev", device});
        if (added.exitCode != 0)
            qWarning("ip addr add: %s", qPrintable(added.output));
    });
}

}

class InterfaceWaitE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A veth pair: both ends stay in the test's namespace.
        for (const QStringList& step : {QStringList{"link", "add", m_device, "type", "veth", "peer", "name", m_device + "p"},
                                        QStringList{"link", "set", m_device, "up"}}) {
            const test::Run done = test::run("ip", step);
            QVERIFY2(done.exitCode == 0, qPrintable(done.output));
        }
    }

    void addedAddressWakesTheWait_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4") << "10.77.0.2";
        QTest::newRow("IPv6") << "fd77::2";
    }

    void addedAddressWakesTheWait()
    {
        QFETCH(QString, address);
        auto service = waitingService();
        addAddressSoon(m_device, address);
        const std::optional<bool> found = test::runTask(service->waitForInterface(address), 10s);
        QCOMPARE(found, std::optional<bool>(true));
    }

    void anotherAddressKeepsItWaiting()
    {
        // Woken by an address that is not the tunnel's, it looks and goes on waiting.
        EngineService::Options options;
        options.interfaceWait = 1500ms;
        options.interfacePoll = kSlowListing;
        EngineService service(CommandRunner::system(), options);
        addAddressSoon(m_device, "10.77.0.9");
        QCOMPARE(test::runTask(service.waitForInterface("10.77.0.10"), 10s), std::optional<bool>(false));
    }

    void silentWatchLeavesItToTheListing()
    {
        EngineService::Options options;
        options.interfaceWait = 10s;
        options.interfacePoll = 100ms;
        options.addressWatch = [] { return std::make_unique<platform::AddressWatch>(); };
        EngineService service(CommandRunner::system(), options);
        addAddressSoon(m_device, "10.77.0.3");
        QCOMPARE(test::runTask(service.waitForInterface("10.77.0.3"), 10s), std::optional<bool>(true));
    }

private:
    test::TempDataDir m_data;
    const QString m_device = QStringLiteral("vwait%1").arg(::getpid() % 100000);
};

VELMORA_E2E_MAIN(InterfaceWaitE2eTest)
#include "interface_wait_e2e_test.moc"
