// The root's connection: made for each token, taken down at logout with its lease given
// back, and a refused lease renewal that ends the login.
#include "app/app_root.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "latency/cancel_token.h"
#include "platform/data_protection.h"
#include "support/connection_rig.h"
#include "support/coro_test.h"
#include "support/http_stub.h"
#include "support/temp_data_dir.h"
#include "ui/login_model.h"

#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QByteArray kProfile =
    R"({"id":"u1","phone":"9121234567","status":"active","createdAt":"2026-01-01T00:00:00Z","subscription":null})";

// A signed-in root whose connections are built on the rig's stand-ins.
struct Fixture
{
    test::HttpStub stub;
    test::TempDataDir dir;
    SettingsStore store{dir.file("settings.json")};
    TokenVault vault{store, platform::createDataProtection()};
    test::ConnectionRig rig;
    std::unique_ptr<AppRoot> root;

    Fixture()
    {
        stub.respond("GET", "/api/app/me", test::StubResponse::json(200, kProfile));
        stub.respond("POST", "/api/app/devices", test::StubResponse::json(200, R"({"id":"d1","name":"host"})"));
        vault.storeSession("9121234567", "tok-1");
        StartupValues values = readStartupValues(store, vault);
        values.backendUrl = stub.baseUrl();
        root = std::make_unique<AppRoot>(store, vault, values);
        AppRoot::setInstance(root.get());
        root->setConnectionFactory([this](QString, QString, ConnectionController::Revoked onRevoked) {
            return std::make_unique<ConnectionController>(rig.parts(), test::ConnectionRig::quickTiming(),
                                                          std::move(onRevoked));
        });
        root->start();
    }

    ~Fixture()
    {
        // The root's catalogue fetch, ended by its closing client, still falls back to the
        // store's cache; the store must outlive it.
        root.reset();
        QTest::qWait(100);
    }

    bool connect()
    {
        return test::runTask(root->connection()->connect(CancelToken::make(), "skyreach-arena", "de-fra", std::nullopt))
            .has_value();
    }
};

}

class AppRootConnectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void logoutTakesTheTunnelDownAndGivesTheLeaseBack()
    {
        Fixture f;
        QVERIFY(f.root->connection());
        f.rig.takeDownDelay = 50ms; // the backend client would already be closed if the logout did not wait
        QVERIFY(f.connect());
        const QString lease = f.root->connection()->activeConfig()->lease.id;

        f.root->logout();
        QVERIFY(!f.root->connection());
        QVERIFY(test::waitUntil([&] { return f.rig.backend->closed; }));
        QVERIFY(!f.rig.engineUp);
        QVERIFY(!f.rig.pinned);
        QCOMPARE(f.rig.backend->released, QStringList{lease});
    }

    void refusedRenewalEndsTheLogin()
    {
        Fixture f;
        f.rig.backend->shapeLease = [](TunnelLease& l) { l.renewAfterSeconds = 20; };
        f.rig.backend->renewals.append(ApiError(QStringLiteral("session_revoked"), QStringLiteral("از دستگاه دیگری وارد شدی.")));
        QVERIFY(f.connect());

        QVERIFY(test::waitUntil([&] { return !f.root->loggedIn(); }));
        QVERIFY(!f.rig.engineUp);
        QVERIFY(test::waitUntil([&] { return f.rig.backend->closed; }));
        QVERIFY(f.rig.backend->released.isEmpty()); // the backend dropped it already
        QVERIFY(!f.rig.pinned);                     // the logout's disconnect removed the pin
        LoginModel login;
        QCOMPARE(login.errorText(), QStringLiteral("از دستگاه دیگری وارد شدی."));
    }

    // The process ends right after the close: a release left on its way would be lost, so
    // the close waits for it (the close's own limit bounds the wait).
    void closeReleasesTheLeaseBeforeItEnds()
    {
        Fixture f;
        f.rig.backend->releaseDelay = 300ms;
        QVERIFY(f.connect());
        QVERIFY(test::runVoidTask(f.root->disconnectForExit()));
        QVERIFY(!f.rig.engineUp);
        QVERIFY(!f.root->connection()->isConnected());
        QCOMPARE(f.rig.backend->released.size(), 1);
    }
};

QTEST_GUILESS_MAIN(AppRootConnectionTest)
#include "app_root_connection_test.moc"
