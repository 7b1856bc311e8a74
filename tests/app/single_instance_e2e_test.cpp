// The real client started twice on one data folder, as root in a network namespace of the
// test's own (its start-up clean-up works on the kernel). The second start ends at once and
// touches nothing: a WinNAT table put back after the first start's clean-up is still there.
// Killed outright, the first leaves its lock behind, and the next start is the client.
#include "support/coro_test.h"
#include "support/network_namespace.h"
#include "support/program_run.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
using test::run;
const QString kMarker = QStringLiteral("velmora_winnat"); // what every start-up clean-up removes

bool markerExists()
{
    return run("nft", {"list", "table", "ip", kMarker}).exitCode == 0;
}

void addMarker()
{
    QCOMPARE(run("nft", {"add", "table", "ip", kMarker}).exitCode, 0);
}
}

class SingleInstanceE2eTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(run("nft", {"list", "tables"}).exitCode, 0);
        QVERIFY(m_data.isValid() && m_run.isValid());
    }

    void cleanup()
    {
        for (QProcess* client : {&m_first, &m_later}) {
            if (client->state() != QProcess::NotRunning) {
                client->kill();
                client->waitForFinished(5000);
            }
        }
        run("nft", {"delete", "table", "ip", kMarker});
    }

    void aSecondStartTouchesNothingAndEnds()
    {
        addMarker();
        startClient(m_first);
        QVERIFY2(test::waitUntil([] { return !markerExists(); }, 20s), "the first start never cleaned up");
        addMarker();

        startClient(m_later);
        QVERIFY2(m_later.waitForFinished(10000), "the second start kept running");
        QCOMPARE(m_later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_later.exitCode(), 0);
        QVERIFY(markerExists());
        QCOMPARE(m_first.state(), QProcess::Running);
    }

    void aKilledClientsFolderIsFreeForTheNextStart()
    {
        addMarker();
        startClient(m_first);
        QVERIFY(test::waitUntil([] { return !markerExists(); }, 20s));
        ::kill(pid_t(m_first.processId()), SIGKILL);
        QVERIFY(m_first.waitForFinished(5000));

        addMarker();
        startClient(m_later);
        QVERIFY2(test::waitUntil([] { return !markerExists(); }, 20s), "the next start did not become the client");
        QCOMPARE(m_later.state(), QProcess::Running);
    }

private:
    void startClient(QProcess& client)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("VELMORA_DATA_DIR", m_data.path());
        environment.insert("VELMORA_RUN_DIR", m_run.path());
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.setStandardOutputFile(QProcess::nullDevice());
        client.start(qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/velmora", {});
        QVERIFY(client.waitForStarted());
    }

    QTemporaryDir m_data;
    QTemporaryDir m_run;
    QProcess m_first;
    QProcess m_later;
};

VELMORA_E2E_MAIN(SingleInstanceE2eTest)

#include "single_instance_e2e_test.moc"
