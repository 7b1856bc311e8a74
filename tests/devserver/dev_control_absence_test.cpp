// Without --dev-control the control surface does not exist and no fault can be planted.
#include "support/dev_server_fixture.h"

#include <QtTest>

using namespace velmora::test;

class DevControlAbsenceTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs one method with one control path. The two DELETE rows reuse paths already
    // tried with POST or GET, so every method that the control surface answers is checked for
    // absence.
    void controlPathsAreUnknownWithoutTheFlag_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("state") << QByteArray("GET") << "/__dev/state";
        QTest::newRow("revoke") << QByteArray("POST") << "/__dev/revoke";
        QTest::newRow("nodes") << QByteArray("POST") << "/__dev/nodes/de-fra";
        QTest::newRow("faults") << QByteArray("POST") << "/__dev/faults";
        QTest::newRow("clear faults") << QByteArray("DELETE") << "/__dev/faults";
        QTest::newRow("request counts") << QByteArray("GET") << "/__dev/requests";
        QTest::newRow("clear request counts") << QByteArray("DELETE") << "/__dev/requests";
        QTest::newRow("support reply") << QByteArray("POST") << "/__dev/support/t-1/reply";
    }
    void controlPathsAreUnknownWithoutTheFlag()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        auto options = DevServerFixture::testOptions();
        // devControl is cleared here so that the test does not rest on whatever testOptions sets.
        options.devControl = false;
        DevServerFixture server(options);
        QVERIFY2(server.start(), qPrintable(server.error()));
        const QString token = server.login(QStringLiteral("9121234567"));

        // The body is a fault that would make /api/app/me fail with 500 if a faults route accepted
        // it. The check at the end shows that nothing was planted.
        const HttpResult result = server.send(method, path, R"({"path":"/api/app/me","status":500,"token":"x"})", token);
        // A 404 with not_found makes a control path look like any other unknown path.
        QCOMPARE(result.status, 404);
        QCOMPARE(result.code(), QStringLiteral("not_found"));
        QCOMPARE(server.get(QStringLiteral("/api/app/me"), token).status, 200);
    }
};

QTEST_GUILESS_MAIN(DevControlAbsenceTest)
#include "dev_control_absence_test.moc"
