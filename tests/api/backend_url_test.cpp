/*
 * Checks the guard on the backend address. A table-driven test passes URLs to BackendUrl::refusal,
 * and a second test drives fromEnvironment through the environment variable named by kVariable.
 * The rows show that HTTPS is accepted for a named host, with or without a port. Plain HTTP passes
 * only for loopback hosts: any 127.x address, IPv6 ::1, or the exact name localhost. Other
 * schemes, a URL with no host, and text with no scheme are refused.
 */
#include "api/backend_url.h"

#include <QTest>

using namespace velmora;

class BackendUrlTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void safeForm_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("production") << "https://api.velmora.app" << true;
        QTest::newRow("https with port") << "https://backend.example:8443" << true;
        QTest::newRow("loopback v4") << "http://127.0.0.1:8080" << true;
        QTest::newRow("loopback range") << "http://127.3.2.1:8080" << true;
        QTest::newRow("loopback v6") << "http://[::1]:8080" << true;
        QTest::newRow("localhost") << "http://localhost:8080" << true;
        QTest::newRow("plain http elsewhere") << "http://api.velmora.app" << false;
        QTest::newRow("private address over http") << "http://192.168.1.10:8080" << false;
        // The host must be exactly localhost; a longer name that only starts with localhost is
        // treated like any other plain-HTTP host and refused.
        QTest::newRow("localhost look-alike") << "http://localhost.evil.example" << false;
        QTest::newRow("other scheme") << "ftp://api.velmora.app" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("not a url") << "api.velmora.app" << false;
    }
    void safeForm()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        // refusal returns a reason only when the URL is refused, so negating has_value gives the
        // accepted flag that each row expects.
        QCOMPARE(!BackendUrl::refusal(url).has_value(), accepted);
    }

    void environmentOverridesAndIsChecked()
    {
        // With the variable unset, fromEnvironment falls back to the built-in production address.
        // The variable is cleared first so that a value in the shell running the tests cannot
        // change this result.
        qunsetenv(BackendUrl::kVariable);
        QCOMPARE(BackendUrl::fromEnvironment(), QString("https://api.velmora.app"));
        qputenv(BackendUrl::kVariable, "http://127.0.0.1:9000/");
        // The trailing slash of the override is stripped before the address is returned.
        QCOMPARE(BackendUrl::fromEnvironment(), QString("http://127.0.0.1:9000"));
        qputenv(BackendUrl::kVariable, "http://backend.example");
        // A refused override throws BackendUrlRefused instead of falling back; the second call
        // then checks that the message quotes the refused address.
        QVERIFY_THROWS_EXCEPTION(BackendUrlRefused, BackendUrl::fromEnvironment());
        try {
            BackendUrl::fromEnvironment();
        } catch (const BackendUrlRefused& e) {
            QVERIFY(e.message().contains("http://backend.example"));
        }
        // Cleared again so later tests in the same process run without the override.
        qunsetenv(BackendUrl::kVariable);
    }
};

QTEST_GUILESS_MAIN(BackendUrlTest)
#include "backend_url_test.moc"
