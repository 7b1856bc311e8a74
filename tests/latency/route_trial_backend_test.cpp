// A probe-mode route trial over every route of the development backend's catalogue, through
// the real connection controller and the engine's probe, inside a network namespace of its
// own where the backend's nodes are real tunnel peers: each route measures its node's delay,
// the seed's blocked path is blocked, the fastest open route is best, and every lease is
// released.
#include "api/tunnel_api.h"
#include "app/window_activity.h"
#include "connection/connection_controller.h"
#include "connection/connection_factory.h"
#include "connection/controller_route_tester.h"
#include "latency/route_trial.h"
#include "support/coro_test.h"
#include "support/dev_server_fixture.h"
#include "support/network_namespace.h"
#include "support/temp_data_dir.h"
#include "tunnel/engine_probe.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

QString builtLibrary()
{
    return qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/libVelmoraEngine.so";
}

// The build folder's engine is not beside the test executable, so its files are not checked.
QCoro::Task<> passes() { co_return; }

}

class RouteTrialBackendTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_dir;
    QTemporaryDir m_run;
    test::DevServerFixture m_backend;

private Q_SLOTS:
    void initTestCase() { qputenv("VELMORA_RUN_DIR", m_run.path().toUtf8()); }

    void probeTrialOverEveryRoute()
    {
        QVERIFY2(m_backend.start(), qPrintable(m_backend.error()));
        const QString token = m_backend.login(QStringLiteral("9121234567"));
        QVERIFY(!token.isEmpty());
        auto api = std::make_shared<TunnelApi>(token, m_backend.baseUrl());
        const auto servers = test::runTask(api->fetchServers());
        QVERIFY(servers);

        ConnectionParts parts = makeConnectionParts(api);
        auto probe = std::make_shared<EngineProbe>(builtLibrary(), passes);
        parts.probeAvailable = [probe] { return probe->isAvailable(); };
        parts.probeMeasure = [probe](QString configText, QString target, std::chrono::milliseconds limit) {
            return probe->measure(std::move(configText), std::move(target), limit);
        };
        ConnectionTiming timing;
        timing.probeLimit = 2s; // 12 s in the product; a blocked path needs no longer here
        ConnectionController controller(std::move(parts), timing);

        WindowActivity activity(nullptr);
        RouteTrial trial(std::make_shared<ControllerRouteTester>(&controller), &activity, 100ms);
        trial.setRoutes(trialRoutes(*servers));
        QCOMPARE(trial.routes().size(), 15); // five exits, each direct and through two relays
        QVERIFY(trial.startTrial(QStringLiteral("skyreach-arena")));
        QVERIFY(test::waitUntil([&] { return !trial.running(); }, 40s));

        QCOMPARE(trial.probeMode(), std::optional<bool>(true));
        QCOMPARE(trial.done(), 15);
        const RouteFindings& found = trial.findings();
        QCOMPARE(found.state("ir-mhd>ae-dxb"), RouteState::blocked);
        // Node delays of the seed, with their jitter and some room for the machine.
        const QList<std::tuple<QString, int, int>> delays{{"de-fra", 48, 4}, {"ae-dxb", 29, 3}, {"ir-thr>de-fra", 39, 3}};
        for (const auto& [key, delay, jitter] : delays) {
            QCOMPARE(found.state(key), RouteState::open);
            const int ms = found.result(key).value_or(-1);
            QVERIFY2(ms >= delay - jitter - 1 && ms <= delay + jitter + 40, qPrintable(key + ": " + QString::number(ms)));
        }

        const auto best = trial.bestRoute();
        QVERIFY(best);
        QCOMPARE(found.state(*best), RouteState::open);
        for (const TrialRoute& route : trial.routes()) {
            const QString key = routeKey(route);
            if (found.state(key) == RouteState::open)
                QVERIFY2(*found.result(key) >= *found.result(*best), qPrintable(key));
        }
        QCOMPARE(found.state(routeKey(trial.shownRoutes().last())), RouteState::blocked); // blocked ones last
        QVERIFY(test::waitUntil([&] {
            return m_backend.get(QStringLiteral("/__dev/state")).json.value("activeLeases").toInt(-1) == 0;
        }, 10s));
    }
};

VELMORA_E2E_MAIN(RouteTrialBackendTest)
#include "route_trial_backend_test.moc"
