/*
 * Tests for the start-up and shut-down pieces of the client: reading stored start-up values, the
 * file modes of a freshly made data folder, ExitCleanup, StartupHooks, window options, the close
 * sequence and the shell's layout state. ExitCleanup runs its parallel steps at the same time
 * under an overall time limit, then its final steps. StartupHooks starts hooks in the order they
 * were added, without waiting for any of them, except that a hook added after the previous one
 * waits for that hook's end or for a limit. Every coroutine test delays with sleepFor and is
 * driven by test::runVoidTask or test::waitUntil, so the event loop keeps turning while it waits.
 */
#include "app/close_sequence.h"
#include "app/exit_cleanup.h"
#include "app/main_shell_state.h"
#include "app/settings_store.h"
#include "app/startup_hooks.h"
#include "app/startup_values.h"
#include "app/token_vault.h"
#include "platform/data_protection.h"
#include "app/window_options.h"
#include "support/coro_test.h"
#include "tunnel/connection_log.h"
#include "tunnel/tunnel_config_writer.h"
#include "support/temp_data_dir.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <stdexcept>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// The timer sits in the coroutine frame, so it stays alive while the coroutine is suspended on it
// and its timeout resumes the task.
QCoro::Task<> sleepFor(std::chrono::milliseconds ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}
}

class StartupTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An empty stored text reads as no value, like a missing one. No fingerprint was written, yet
    // the test expects one of 32 characters.
    void startupValuesReadEmptyAsNone()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        store.writeText(SettingsStore::kGameId, "g1");
        store.writeText(SettingsStore::kViaNode, "");
        TokenVault vault(store, platform::createDataProtection());
        const StartupValues values = readStartupValues(store, vault);
        QVERIFY(!values.phone);
        QCOMPARE(values.gameId.value(), QString("g1"));
        QVERIFY(!values.viaNode);
        QCOMPARE(values.fingerprint.size(), 32);
    }

    void aFreshStartKeepsItsFilesPrivate()
    {
        test::TempDataDir base;
        const QString folder = base.file("Velmora");
        // The data folder points at a subfolder that does not exist yet, so the code under test
        // has to create it and choose its mode.
        qputenv("VELMORA_DATA_DIR", folder.toUtf8());
        {
            // The block ends the store, vault and log before any mode is read.
            SettingsStore store(SettingsStore::defaultFilePath());
            TokenVault vault(store, platform::createDataProtection());
            readStartupValues(store, vault);
            vault.storeSession("9121234567", "secret");
            store.flush();
            ConnectionLog log(folder + "/connection.log");
            log.line("x");
            TunnelConfigWriter::write("velmora", "[Interface]\n");
        }
        qputenv("VELMORA_DATA_DIR", base.path().toUtf8());
        // The mask 0x7077 keeps the owner, group and other bits and drops the current-user bits,
        // which Qt fills in from the running user's access.
        const auto mode = [](const QString& path) { return QFileInfo(path).permissions() & QFileDevice::Permissions::fromInt(0x7077); };
        const QFileDevice::Permissions folderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const QFileDevice::Permissions fileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QCOMPARE(mode(folder), folderMode);
        QCOMPARE(mode(folder + "/tunnels"), folderMode);
        for (const QString& name : {"settings.json", "user.key", "connection.log", "tunnels/velmora.conf"})
            QVERIFY2(mode(folder + "/" + name) == fileMode, qPrintable(name));
    }

    // Two 150 ms steps run one after the other would take 300 ms, over the 280 ms bound. The
    // throwing step must stop neither its neighbours nor the final step, so all four names are
    // recorded and "end" comes last.
    void cleanupRunsParallelStepsTogetherThenFinalSteps()
    {
        ExitCleanup cleanup(2s);
        QStringList order;
        cleanup.addParallel([&]() -> QCoro::Task<> { co_await sleepFor(150ms); order << "a"; });
        cleanup.addParallel([&]() -> QCoro::Task<> { co_await sleepFor(150ms); order << "b"; });
        cleanup.addParallel([&]() -> QCoro::Task<> { order << "c"; throw std::runtime_error("boom"); co_return; });
        cleanup.addFinal([&]() -> QCoro::Task<> { order << "end"; co_return; });
        QElapsedTimer timer;
        timer.start();
        QVERIFY(test::runVoidTask(cleanup.run()));
        QVERIFY2(timer.elapsed() < 280, "parallel steps must not run one after another");
        QCOMPARE(order.last(), QString("end"));
        QCOMPARE(order.size(), 4);
    }

    void cleanupGivesUpAtTheLimit()
    {
        // The single step sleeps for 5 s against a 300 ms limit. run() must still finish, well
        // under 1500 ms.
        ExitCleanup cleanup(300ms);
        cleanup.addParallel([]() -> QCoro::Task<> { co_await sleepFor(5s); });
        QElapsedTimer timer;
        timer.start();
        QVERIFY(test::runVoidTask(cleanup.run()));
        QVERIFY(timer.elapsed() < 1500);
    }

    // Each hook runs up to its first suspension inside startAll(), so all three names are recorded
    // before it returns. The hook that throws does not stop the one after it.
    void hooksStartInOrderWithoutWaiting()
    {
        StartupHooks hooks;
        QStringList started;
        hooks.add("x: ", [&]() -> QCoro::Task<> { started << "tunnel"; co_await sleepFor(2s); });
        hooks.add("y: ", [&]() -> QCoro::Task<> { started << "ics"; throw std::runtime_error("no"); co_return; });
        hooks.add("z: ", [&]() -> QCoro::Task<> { started << "sharing"; co_return; });
        hooks.startAll();
        QCOMPARE(started, QStringList({"tunnel", "ics", "sharing"}));
    }

    void aHookAfterThePreviousWaitsForItsEnd_data()
    {
        QTest::addColumn<bool>("previousThrows");
        QTest::newRow("previous ends") << false;
        QTest::newRow("previous fails") << true;
    }

    void aHookAfterThePreviousWaitsForItsEnd()
    {
        QFETCH(bool, previousThrows);
        StartupHooks hooks;
        QStringList events;
        hooks.add("x: ", [&]() -> QCoro::Task<> {
            events << "collecting";
            co_await sleepFor(300ms);
            events << "collected";
            if (previousThrows)
                throw std::runtime_error("engine did not stop");
        });
        // This hook waits for the collecting hook to end, whether that hook ends normally or
        // throws.
        hooks.addAfterPrevious("y: ", [&]() -> QCoro::Task<> { events << "plain undo"; co_return; });
        hooks.add("z: ", [&]() -> QCoro::Task<> { events << "direct undo"; co_return; });
        hooks.startAll();
        // Right after startAll() only the hooks that do not wait have run. The waiting hook runs
        // after "collected", about 300 ms later.
        QCOMPARE(events, QStringList({"collecting", "direct undo"}));
        QVERIFY(test::waitUntil([&] { return events.size() == 4; }, 3s));
        QCOMPARE(events, QStringList({"collecting", "direct undo", "collected", "plain undo"}));
    }

    void aHookAfterThePreviousStartsAtTheLimit()
    {
        StartupHooks hooks;
        // The first hook outlives this test: what it touches must outlive it too.
        const auto events = std::make_shared<QStringList>();
        hooks.add("x: ", [events]() -> QCoro::Task<> { co_await sleepFor(5s); *events << "collected"; });
        // With a 200 ms limit, the hook starts long before its 5 s predecessor ends, so "plain
        // undo" is the only entry seen.
        hooks.addAfterPrevious("y: ", [events]() -> QCoro::Task<> { *events << "plain undo"; co_return; }, 200ms);
        hooks.startAll();
        QVERIFY(test::waitUntil([&] { return !events->isEmpty(); }, 3s));
        QCOMPARE(*events, QStringList({"plain undo"}));
    }

    void windowOptionsUndoMaximisedAndMinimised()
    {
        QWindow window;
        window.setWindowStates(Qt::WindowMaximized | Qt::WindowMinimized);
        window.resize(300, 200);
        // apply() clears the maximised and minimised states, replaces the 300×200 size with
        // 1180×740, and sets the minimum size, the title and a frameless window.
        WindowOptions::apply(window);
        QCOMPARE(window.windowStates(), Qt::WindowStates(Qt::WindowNoState));
        QCOMPARE(window.size(), QSize(1180, 740));
        QCOMPARE(window.minimumSize(), QSize(920, 720));
        QCOMPARE(window.title(), QString("Velmora"));
        QVERIFY(window.flags() & Qt::FramelessWindowHint);
    }

    void closeHidesAtOnceThenCleansUpThenFinishes()
    {
        QWindow window;
        window.show();
        ExitCleanup cleanup(2s);
        bool cleaned = false;
        bool finished = false;
        cleanup.addParallel([&]() -> QCoro::Task<> { co_await sleepFor(100ms); cleaned = true; });
        // The finish callback is expected to run only after the cleanup step has set cleaned.
        new CloseSequence(window, cleanup, [&] { finished = true; });
        window.close(); // arrives as a close event, which is held
        // The window is already hidden while the 100 ms cleanup step is still pending.
        QVERIFY(!window.isVisible());
        QVERIFY(!cleaned);
        QVERIFY(test::waitUntil([&] { return finished; }, 3s));
        QVERIFY(cleaned);
    }

    void shellLayoutAndInitialTab()
    {
        // The compact layout holds for widths below 700: 699 is compact, 700 is not.
        QVERIFY(MainShellState::isCompact(699));
        QVERIFY(!MainShellState::isCompact(700));
        QCOMPARE(MainShellState::initialTab(true), int(MainShellState::Home));
        QCOMPARE(MainShellState::initialTab(false), int(MainShellState::Games));
        MainShellState state;
        state.setCurrentTab(MainShellState::Support);
        state.setWidth(699);
        QVERIFY(state.compact());
        state.setWidth(700);
        QVERIFY(!state.compact());
        // A change of width leaves the chosen tab unchanged.
        QCOMPARE(state.currentTab(), int(MainShellState::Support));
        QCOMPARE(state.glowColor().name(), QString("#8c96b4"));
        state.setConnectionOn(true);
        // The glow colour depends on whether the connection is on.
        QCOMPARE(state.glowColor().name(), QString("#38f5b0"));
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
