// The client asked by the system to end, as root in a network namespace of the test's own
// against the development backend and engine. The client runs as a child process (this
// executable with "--client"): connected, it gets SIGTERM and runs its close, so nothing of
// the tunnel stays and the lease is released. Killed outright instead, it leaves its tunnel,
// which the next start collects, releasing the lease it noted.
#include "api/tunnel_api.h"
#include "app/close_sequence.h"
#include "app/exit_cleanup.h"
#include "latency/cancel_token.h"
#include "connection/connection_controller.h"
#include "connection/connection_factory.h"
#include "platform/end_request_watch.h"
#include "platform/linux/linux_service_control.h"
#include "support/dev_seed.h"
#include "support/engine_host_probes.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/network_namespace.h"
#include "support/temp_data_dir.h"
#include "tunnel/command_runner.h"
#include "tunnel/engine_service.h"
#include "tunnel/lease_note.h"
#include "tunnel/tunnel_config_writer.h"

#include <QFile>
#include <QGuiApplication>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <cstring>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

using namespace test::seed;

// Points the engine at the built velmora binary and its folder under VELMORA_BINARY_DIR; if that
// variable is unset, both paths begin at "/src".
ConnectionSetup engineSetup()
{
    ConnectionSetup setup;
    setup.engine.executablePath = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora";
    setup.engine.engineDirectory = qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src";
    return setup;
}

using test::hostPid;

// Connects to the seeded game and exit node, then writes a single line to stdout, either
// "connected" or "failed " followed by the error; the parent reads that line to learn the outcome,
// and the flush sends it down the pipe at once.
QCoro::Task<> connectAndSay(ConnectionController* controller)
{
    try {
        co_await controller->connect(CancelToken::make(), kGame, kExitNode, std::nullopt);
        std::fputs("connected\n", stdout);
    } catch (const std::exception& e) {
        std::fprintf(stdout, "failed %s\n", e.what());
    }
    std::fflush(stdout);
}

// The child: a connected client whose close is wired as the program's own.
int runClient(int argc, char* argv[])
{
    // A QGuiApplication is needed because the close sequence works on a QWindow.
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The arguments are --client, the base URL and the token, in the order startConnectedClient
    // passes them.
    const QString baseUrl = arguments.value(2);
    const QString token = arguments.value(3);
    std::unique_ptr<ConnectionController> controller =
        makeConnectionController(token, baseUrl, {}, engineSetup(), ConnectionTiming{});

    QWindow window;
    ExitCleanup cleanup;
    ConnectionController* connection = controller.get();
    // Registered as a parallel cleanup step, so the close sequence disconnects the controller when
    // it runs the cleanup.
    cleanup.addParallel([connection] { return connection->disconnect(true); });
    // The watch emits requested when the system asks the program to end, as SIGTERM does in
    // terminationRunsTheClose.
    const std::unique_ptr<platform::EndRequestWatch> watch = platform::EndRequestWatch::start();
    // When the close completes, the callback tells the watch the close is done and then quits the
    // event loop, so exec returns.
    auto* close = new CloseSequence(window, cleanup, [w = watch.get()] {
        w->closeFinished();
        QCoreApplication::quit();
    });
    QObject::connect(watch.get(), &platform::EndRequestWatch::requested, close, &CloseSequence::start);

    // The coroutine is started without being awaited; it runs on the event loop that exec starts.
    connectAndSay(connection);
    const int code = QGuiApplication::exec();
    controller->dispose();
    return code;
}

}

class EndRequestE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // VELMORA_RUN_DIR points at a temporary folder, which the child inherits and where hostPid
        // looks for the engine host.
        qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8());
        QVERIFY2(m_backend.start(), qPrintable(m_backend.error()));
        // The child connects with this token, and the lease release after a kill uses it too.
        m_token = m_backend.login(QStringLiteral("9121234567"));
        QVERIFY(!m_token.isEmpty());
    }

    // After each test, any child still running is killed and the engine is taken down, so a failed
    // test leaves no tunnel behind for the next one.
    void cleanup()
    {
        if (m_client.state() != QProcess::NotRunning) {
            m_client.kill();
            test::waitUntil([&] { return m_client.state() == QProcess::NotRunning; }, 5s);
        }
        EngineService engine(CommandRunner::system());
        test::runVoidTask(engine.takeDown(), 20s);
    }

    void terminationRunsTheClose()
    {
        QVERIFY(startConnectedClient());
        QCOMPARE(activeLeases(), 1);
        m_client.terminate(); // SIGTERM
        QVERIFY(test::waitUntil([&] { return m_client.state() == QProcess::NotRunning; }, 6s));
        // NormalExit shows the child returned from runClient after its close instead of dying from
        // the signal.
        QCOMPARE(m_client.exitStatus(), QProcess::NormalExit);
        expectNothingLeft();
    }

    void aKilledClientsTunnelIsCollectedWithItsLease()
    {
        QVERIFY(startConnectedClient());
        // The lease id the client noted while connecting; the next start depends on it to release
        // the lease.
        const std::optional<QString> noted = LeaseNote::read();
        QVERIFY(noted);
        m_client.kill(); // no close at all
        QVERIFY(test::waitUntil([&] { return m_client.state() == QProcess::NotRunning; }, 5s));
        // Killed with no close at all, the client leaves its interface up and its lease active.
        QVERIFY(QNetworkInterface::interfaceFromName("velmora").isValid());
        QCOMPARE(activeLeases(), 1);

        // The next start.
        EngineService engine(CommandRunner::system());
        const QString token = m_token;
        const QString baseUrl = m_backend.baseUrl();
        // Releases the noted lease as the same user, against the same backend.
        EngineService::LeaseRelease release = [token, baseUrl](QString leaseId) {
            return releaseWith(token, baseUrl, std::move(leaseId));
        };
        QVERIFY(test::runVoidTask(engine.collectLeftoverTunnel(release), 20s));
        expectNothingLeft();
    }

private:
    static QCoro::Task<bool> releaseWith(QString token, QString baseUrl, QString leaseId)
    {
        TunnelApi api(std::move(token), std::move(baseUrl));
        co_return co_await api.releaseLeaseQuietly(std::move(leaseId));
    }

    bool startConnectedClient()
    {
        m_output.clear();
        m_client.setProgram(QCoreApplication::applicationFilePath());
        m_client.setArguments({QStringLiteral("--client"), m_backend.baseUrl(), m_token});
        m_client.setProcessChannelMode(QProcess::SeparateChannels);
        m_client.start();
        // The backend answers on this process's event loop, so the wait must keep it turning.
        const bool said = test::waitUntil([&] {
            m_output += m_client.readAllStandardOutput();
            return m_output.contains('\n') || m_client.state() == QProcess::NotRunning;
        }, 30s);
        // Any first line other than "connected", including "failed ...", makes the start fail, and
        // both of the child's streams are printed.
        if (!said || !m_output.startsWith("connected")) {
            qWarning("client: %s / %s", m_output.constData(), m_client.readAllStandardError().constData());
            return false;
        }
        return QNetworkInterface::interfaceFromName("velmora").isValid();
    }

    int activeLeases()
    {
        // Returns -1 when the dev state has no activeLeases value, which never equals an expected
        // count.
        return m_backend.get(QStringLiteral("/__dev/state")).json.value("activeLeases").toInt(-1);
    }

    // Checks that every trace of a tunnel is gone: the interface, its config file, the engine
    // host's pid, the active lease and the lease note.
    void expectNothingLeft()
    {
        QVERIFY(test::waitUntil([] { return !QNetworkInterface::interfaceFromName("velmora").isValid(); }, 2s));
        QVERIFY(!QFile::exists(TunnelConfigWriter::path("velmora")));
        QCOMPARE(hostPid(m_run.path()), 0);
        QVERIFY(test::waitUntil([&] { return activeLeases() == 0; }, 3s));
        QVERIFY(!LeaseNote::read());
    }

    test::TempDataDir m_data;
    QTemporaryDir m_run;
    test::DevServerFixture m_backend;
    QString m_token;
    QProcess m_client;
    QByteArray m_output;
};

int main(int argc, char* argv[])
{
    // The child runs inside the namespace its parent already entered, so it goes straight to the
    // client.
    if (argc > 1 && std::strcmp(argv[1], "--client") == 0)
        return runClient(argc, argv); // already in the test's namespace, with its folders
    // Without root the test exits with kSkipCode, so the runner can record it as skipped and not
    // failed.
    if (::geteuid() != 0) {
        std::puts("skipped: this test needs root for its network namespace");
        return velmora::test::NetworkNamespace::kSkipCode;
    }
    // The namespace is entered before QCoreApplication and the tests exist, so the backend, the
    // engine and the child process all run inside it.
    velmora::test::NetworkNamespace space;
    if (!space.entered())
        return 1;
    QCoreApplication app(argc, argv);
    EndRequestE2eTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "end_request_e2e_test.moc"
