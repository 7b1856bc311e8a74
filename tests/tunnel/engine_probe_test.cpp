/*
 * Tests EngineProbe against the engine library in the build tree. It covers a real probe through a
 * silent UDP endpoint, the ways a library can be unusable, and checking availability only once.
 * Each probe receives an integrity-check coroutine: passes accepts everything, while the test
 * lambdas count their calls or throw the tampered error. Library and data paths come from
 * VELMORA_BINARY_DIR and VELMORA_SOURCE_DIR.
 */
#include "support/coro_test.h"
#include "support/udp_echo_server.h"
#include "tunnel/engine_files.h"
#include "tunnel/engine_probe.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_setup_error.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>
#include <sodium.h>
#include <stdexcept>
#include <unistd.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

QString builtLibrary()
{
    return qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src/libVelmoraEngine.so";
}

// The configuration of a route trial, pointed at a local echo endpoint.
QString trialConfig(quint16 port)
{
    // The golden lease comes from the source tree, and its endpoint is moved to the local echo
    // server so the trial's traffic stays on loopback.
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") + "/tests/tunnel/golden/lease.json");
    file.open(QIODevice::ReadOnly);
    TunnelConfig config;
    config.lease = TunnelLease::fromJson(QJsonDocument::fromJson(file.readAll()).object());
    config.lease.endpoint = "127.0.0.1:" + QString::number(port);
    config.keys = {"cHJpdmF0ZS1rZXktb2YtdGhlLWNsaWVudC0zMi1ieXQ=", "cHVibGljLWtleS1vZi10aGUtY2xpZW50LTMyLWJ5dGU="};
    return config.render();
}

// An integrity check that always passes.
QCoro::Task<> passes() { co_return; }

}

class EngineProbeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The built engine runs the probe's tunnel for real (its round trip is measured end to
    // end against a node); a silent endpoint gives none within the limit.
    void silentRouteIsNone()
    {
        if (::geteuid() != 0)
            QSKIP("the probe's private network namespace needs root");
        test::UdpEchoServer node;
        node.setAnswering(false);
        EngineProbe probe(builtLibrary(), passes);
        // The 15 s bound on the task is far above the 600 ms measurement limit. A present but
        // empty result means no round trip was measured.
        const auto ms = test::runTask(probe.measure(trialConfig(node.port()), "10.66.0.1", 600ms), 15s);
        QVERIFY(ms);
        QVERIFY(!*ms);
        // The endpoint did receive the probe's traffic, so the missing answer came from the silent
        // endpoint and not from a probe that sent nothing.
        QTRY_VERIFY(node.received() > 0);
    }

    void unavailableEngines_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("tampered");
        Dl_info info{};
        // dladdr finds the file of the loaded library that defines sodium_init. That gives a real
        // shared library without the probe's export.
        dladdr(reinterpret_cast<void*>(&sodium_init), &info); // a library without the export
        QTest::newRow("missing") << "/nonexistent/libVelmoraEngine.so" << false;
        // This is the real library, made unavailable only because its check throws engineTampered.
        QTest::newRow("tampered") << builtLibrary() << true;
        QTest::newRow("not a library") << qEnvironmentVariable("VELMORA_SOURCE_DIR") + "/tests/tunnel/golden/lease.json" << false;
        QTest::newRow("no probe export") << QString::fromLocal8Bit(info.dli_fname) << false;
    }

    void unavailableEngines()
    {
        QFETCH(QString, library);
        QFETCH(bool, tampered);
        int checks = 0;
        EngineProbe probe(library, [&]() -> QCoro::Task<> {
            ++checks;
            if (tampered)
                throw TunnelSetupError(TunnelSetupFailure::engineTampered, "changed");
            co_return;
        });
        QCOMPARE(test::runTask(probe.isAvailable()), std::optional<bool>(false));
        // Asked twice, the probe is unavailable both times, and the check runs at most once across
        // both calls.
        QCOMPARE(test::runTask(probe.isAvailable()), std::optional<bool>(false));
        QVERIFY(checks <= 1);
        // Calling measure on an unavailable engine throws std::logic_error carrying a fixed
        // user-facing message.
        const auto error = test::runTaskExpectingThrow<std::logic_error>(probe.measure("x", "10.66.0.1", 1s));
        QVERIFY(error);
        QCOMPARE(QString::fromUtf8(error->what()), QString("موتورِ نصبشده امتحانِ بیرابط را ندارد."));
    }

    void availabilityIsFoundOutOnce()
    {
        int checks = 0;
        EngineProbe probe(builtLibrary(), [&]() -> QCoro::Task<> {
            ++checks;
            co_return;
        });
        bool first = false, second = false;
        // Both isAvailable tasks start before either is awaited, so two overlapping calls still
        // share a single check.
        auto both = [&]() -> QCoro::Task<> {
            auto a = probe.isAvailable();
            auto b = probe.isAvailable();
            first = co_await std::move(a);
            second = co_await std::move(b);
        };
        QVERIFY(test::runVoidTask(both()));
        QVERIFY(first && second);
        QCOMPARE(test::runTask(probe.isAvailable()), std::optional<bool>(true));
        // Three calls lead to one check, so the answer is remembered.
        QCOMPARE(checks, 1);
    }

    void defaultCheckAcceptsTheBuiltEngine()
    {
        // The digest table of this build describes the library built with it.
        const auto digests = expectedEngineDigests();
        // The table holds exactly one entry, for the engine library, and verifyEngineFiles must
        // accept the built file against it.
        QCOMPARE(digests.size(), 1);
        QCOMPARE(digests.first().fileName, QString("libVelmoraEngine.so"));
        QVERIFY(test::runVoidTask(verifyEngineFiles(qEnvironmentVariable("VELMORA_BINARY_DIR") + "/src", digests)));
    }
};

QTEST_GUILESS_MAIN(EngineProbeTest)
#include "engine_probe_test.moc"
