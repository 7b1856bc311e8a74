// Listeners on addresses that appear only later (the tunnel's, a console gateway's).
// Runs in a network namespace of its own so it can add and remove addresses freely.
#include "name_server_harness.h"
#include "routing/dns_message.h"
#include "support/dns_test_messages.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <sched.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

bool g_isolated = false;

bool ip(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
}

}

class NameServerNetnsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!g_isolated)
            QSKIP("needs a network namespace of its own (run as root)");
        QVERIFY(ip({"link", "set", "lo", "up"}));
    }

    void listenerOnAnAddressAddedLaterIsRetried()
    {
        NameServerHarness h;
        h.upstream.setAnswer([](const QByteArray& query) -> std::optional<QByteArray> {
            return dnsAnswer(query, {aRecord("203.0.113.44")});
        });
        auto server = h.start({"*.game.test"});
        QVERIFY(server);
        // The address appears while the server is still trying.
        QTimer::singleShot(700ms, [] { ip({"addr", "add", "10.77.0.1/32", "dev", "lo"}); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runTask(server->addListener("10.77.0.1", 3s)), std::optional<bool>(true));
        QVERIFY(timer.elapsed() >= 700);
        QVERIFY(h.statuses.isEmpty());
        QCOMPARE(server->listenerAddresses(), QStringList({"127.0.0.1", "10.77.0.1"}));
        QVERIFY(h.ask(dns::buildQuery(1, "a.game.test"), "10.77.0.1"));
        QCOMPARE(runTask(LocalNameServer::selfTest("10.77.0.1", 1500ms, h.port)), std::optional<bool>(true));
    }

    void addressThatNeverAppearsIsReported()
    {
        NameServerHarness h;
        auto server = h.start({}, true);
        QVERIFY(server);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runTask(server->addListener("10.77.0.2", 800ms, true)), std::optional<bool>(false));
        QVERIFY(timer.elapsed() >= 800);
        QCOMPARE(h.statuses,
                 QStringList{QStringLiteral("گوش دادن روی 10.77.0.2 نشد (خطای ویندوز %1) — این نشانی روی هیچ رابطِ وصلی نیست")
                                 .arg(EADDRNOTAVAIL)});
        QVERIFY(server->consoleAddresses().isEmpty());
    }

    void stoppingEndsTheRetries()
    {
        NameServerHarness h;
        auto server = h.start({}, true);
        QVERIFY(server);
        QTimer::singleShot(300ms, [&] { server->stop(); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runTask(server->addListener("10.77.0.3", 5s)), std::optional<bool>(false));
        QVERIFY(timer.elapsed() < 1500);
    }
};

int main(int argc, char** argv)
{
    // Before any thread starts: unshare applies to the calling thread only.
    g_isolated = ::unshare(CLONE_NEWNET) == 0;
    QCoreApplication app(argc, argv);
    NameServerNetnsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "name_server_netns_test.moc"
