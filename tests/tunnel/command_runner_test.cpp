/*
 * Exercises CommandRunner on Linux. The real system runner is driven through sh, sleep and missing
 * programs to check exit codes, how output is joined, failures mapped to -1, time limits and
 * descriptor use. The CommandRequest factories are checked field by field. FakeRunner's ordered
 * rules and call log are checked, and so is psQuote's quoting. Each run goes through
 * test::runTask, whose result is checked for presence before its fields are read.
 */
#include "support/coro_test.h"
#include "support/fake_runner.h"
#include "support/temp_data_dir.h"
#include "tunnel/command_runner.h"
#include "tunnel/ps_quote.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// Counts this process's open descriptors as the entries of /proc/self/fd, which ties these checks
// to Linux.
qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}
}

class CommandRunnerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a shell script, the expected exit code, and the expected output, which is
    // standard output followed directly by standard error.
    void exitCodeAndJoinedStreams_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("silent success") << ":" << 0 << "";
        QTest::newRow("output then error, no separator") << "printf out; printf err >&2" << 0 << "outerr";
        QTest::newRow("line ends kept") << "echo out; echo err >&2; exit 3" << 3 << "out\nerr\n";
        // Standard error is written 50 ms before standard output and still comes last. This shows
        // the streams are kept apart and joined at the end, not interleaved as they arrive.
        QTest::newRow("error before output still comes last") << "printf err >&2; sleep 0.05; printf out" << 0 << "outerr";
    }
    void exitCodeAndJoinedStreams()
    {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const auto result = test::runTask(CommandRunner::system().runProgram("sh", {"-c", script}));
        QVERIFY(result);
        QCOMPARE(result->exitCode, exitCode);
        QCOMPARE(result->output, output);
    }

    void missingProgramIsMinusOneWithText()
    {
        // A program that cannot be started comes back as an ordinary result: exit code -1 plus
        // some explanatory text.
        const auto result = test::runTask(CommandRunner::system().runProgram("velmora-no-such-program", {"x"}));
        QVERIFY(result);
        QCOMPARE(result->exitCode, -1);
        QVERIFY(!result->output.trimmed().isEmpty());
    }

    void failedStartsLeaveNoDescriptorBehind_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("a name not in PATH") << "velmora-no-such-program";
        QTest::newRow("a path that does not exist") << "/nonexistent/velmora-program";
        // This marker is replaced in the test body by a freshly written script that lacks execute
        // permission.
        QTest::newRow("a file without execute rights") << "<plain file>";
        QTest::newRow("a folder") << "/tmp";
    }
    void failedStartsLeaveNoDescriptorBehind()
    {
        QFETCH(QString, program);
        test::TempDataDir dir;
        if (program == "<plain file>") {
            program = dir.file("script");
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("echo started\n");
            file.close();
            // Read and write for the owner and read for everyone else, with no execute bit, so
            // starting the file fails.
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        const CommandRunner runner = CommandRunner::system();
        // The first run may open what the process keeps for good (the launcher's own pipes).
        QVERIFY(test::runTask(runner.runProgram(program, {"x"})));
        // The count is sampled after the warm-up run, so only descriptors left behind by the 200
        // failing runs can change it.
        const qsizetype before = openDescriptors();
        // With 200 repetitions, even one leaked descriptor per failure shows up as a difference of
        // 200.
        for (int i = 0; i < 200; ++i) {
            const auto result = test::runTask(runner.runProgram(program, {"x"}));
            QVERIFY(result);
            QCOMPARE(result->exitCode, -1);
            QVERIFY(!result->output.trimmed().isEmpty());
        }
        QCOMPARE(openDescriptors(), before);
    }

    void powerShellAbsentHereIsAFailureNotAThrow()
    {
        // No PowerShell on the development machines: the caller sees an ordinary failure.
        const auto result = test::runTask(CommandRunner::system().runPowerShell("'ok'"));
        QVERIFY(result);
        // An exit code of 0 means a real powershell ran, so the failure path cannot be tested on
        // this machine.
        if (result->exitCode == 0)
            QSKIP("a powershell program exists on this machine");
        QCOMPARE(result->exitCode, -1);
        QVERIFY(!result->output.isEmpty());
    }

    void timeOutIsMinusOneAndStopsTheProcess()
    {
        test::TempDataDir dir;
        const QString pidFile = dir.file("pid");
        // The shell writes its own pid into the file passed as $0, then exec turns that same
        // process into sleep. The recorded pid is therefore the process the 300 ms limit has to
        // stop.
        CommandRequest request = CommandRequest::forProgram("sh", {"-c", "echo $$ > \"$0\"; exec sleep 30", pidFile});
        request.timeLimit = 300ms;
        QElapsedTimer clock;
        clock.start();
        const auto result = test::runTask(CommandRunner::system().run(request));
        QVERIFY(result);
        QCOMPARE(result->exitCode, -1);
        QVERIFY(!result->output.isEmpty());
        // The 5 s bound is far above the 300 ms limit and far below the 30 s sleep, so passing it
        // shows the limit cut the run short.
        QVERIFY2(clock.elapsed() < 5000, "the time limit was not applied");
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString pid = QString::fromLatin1(file.readAll()).trimmed();
        QVERIFY(!pid.isEmpty());
        // The /proc/<pid> entry disappearing shows the process was actually ended, not just left
        // running while the result returned.
        QVERIFY2(test::waitUntil([&] { return !QFileInfo::exists("/proc/" + pid); }, 3s),
                 "the timed-out process is still running");
    }

    void outputOnlyDropsStandardError()
    {
        CommandRequest request = CommandRequest::forProgram("sh", {"-c", "printf out; printf err >&2; exit 1"});
        request.streams = CommandRequest::Streams::outputOnly;
        const auto result = test::runTask(CommandRunner::system().run(request));
        QVERIFY(result);
        // In outputOnly mode the result keeps only "out", drops "err", and still reports exit code
        // 1.
        QCOMPARE(*result, (CommandResult{1, "out"}));
    }

    void overlappingRunsAreNotSerialised()
    {
        // Two 400 ms runs started together end together, not one after the other.
        const CommandRunner runner = CommandRunner::system();
        // Both tasks are created before either one is awaited, so both sleeps are already running.
        // Serial runs would take 800 ms.
        auto both = [&]() -> QCoro::Task<int> {
            auto first = runner.runProgram("sleep", {"0.4"});
            auto second = runner.runProgram("sleep", {"0.4"});
            const CommandResult a = co_await std::move(first);
            const CommandResult b = co_await std::move(second);
            co_return a.exitCode + b.exitCode;
        };
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(test::runTask(both()).value_or(-1), 0);
        // The 750 ms bound leaves room above one 400 ms run but stays below two runs back to back.
        QVERIFY2(clock.elapsed() < 750, qPrintable(QString::number(clock.elapsed())));
    }

    // Each row pins what a CommandRequest factory produces: the program, the arguments, the time
    // limit in ms (-1 when none is set), and whether standard error is appended after standard
    // output.
    void launcherRules_data()
    {
        QTest::addColumn<CommandRequest>("request");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<qint64>("limitMs"); // -1: no limit
        QTest::addColumn<bool>("withError");
        QTest::newRow("powershell") << CommandRequest::powerShell("a\nb") << "powershell"
                                    << QStringList{"-NoProfile", "-NonInteractive", "-Command", "a\nb"} << qint64(150000) << true;
        QTest::newRow("program") << CommandRequest::forProgram("netsh", {"interface", "show"}) << "netsh"
                                 << QStringList{"interface", "show"} << qint64(10000) << true;
        QTest::newRow("query") << CommandRequest::powerShellQuery("Find-NetRoute x") << "powershell"
                               << QStringList{"-NoProfile", "-Command", "Find-NetRoute x"} << qint64(10000) << false;
        QTest::newRow("ping echoes") << CommandRequest::pingEchoes({"-n", "3", "-w", "1000", "1.2.3.4"}, 3) << "ping"
                                     << QStringList{"-n", "3", "-w", "1000", "1.2.3.4"} << qint64(8000) << false;
        // A ping probe given 1500 ms gets a 2500 ms limit, and the three-echo ping above gets 8000
        // ms.
        QTest::newRow("ping probe") << CommandRequest::pingProbe({"x"}, 1500ms) << "ping" << QStringList{"x"}
                                    << qint64(2500) << false;
        QTest::newRow("arp") << CommandRequest::arpTable("192.168.137.1") << "arp"
                             << QStringList{"-a", "-N", "192.168.137.1"} << qint64(5000) << false;
        QTest::newRow("whoami") << CommandRequest::whoamiGroups() << "whoami" << QStringList{"/groups"} << qint64(-1) << false;
    }
    void launcherRules()
    {
        QFETCH(CommandRequest, request);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(qint64, limitMs);
        QFETCH(bool, withError);
        QCOMPARE(request.program, program);
        QCOMPARE(request.arguments, arguments);
        // A missing limit is mapped to -1 so that a row can express "no limit" as a number.
        QCOMPARE(request.timeLimit ? request.timeLimit->count() : qint64(-1), limitMs);
        QCOMPARE(request.streams == CommandRequest::Streams::outputThenError, withError);
    }

    void runPowerShellPassesTheScriptAsOneArgument()
    {
        test::FakeRunner fake;
        // The pattern is anchored at both ends and spells out the four arguments one per line. The
        // script, its line break and its apostrophes must therefore arrive unchanged as the last
        // argument.
        fake.on("powershell", "^-NoProfile\n-NonInteractive\n-Command\nline one\nline 'two'$", CommandResult{0, "ok\n"});
        const auto result = test::runTask(fake.runner().runPowerShell("line one\nline 'two'"));
        QCOMPARE(result.value(), (CommandResult{0, "ok\n"}));
        QCOMPARE(fake.calls().size(), 1);
        // Four arguments confirm that the multi-line script was not split into several.
        QCOMPARE(fake.calls().first().arguments.size(), 4);
    }

    void fakeRunnerMatchesInOrderAndRecords()
    {
        test::FakeRunner fake;
        // The once rule answers only the first matching call, and later matching calls fall
        // through to the next rule in order. The last rule's empty pattern catches any other netsh
        // arguments.
        fake.once("netsh", "prefix=1\\.", CommandResult{1, "first"})
            .on("netsh", "prefix=1\\.", CommandResult{0, "later"})
            .on("netsh", "", CommandResult{0, "any"});
        const CommandRunner runner = fake.runner();
        QCOMPARE(test::runTask(runner.runProgram("netsh", {"prefix=1.2.3.4/32"}))->output, QString("first"));
        QCOMPARE(test::runTask(runner.runProgram("netsh", {"prefix=1.2.3.4/32"}))->output, QString("later"));
        QCOMPARE(test::runTask(runner.runProgram("netsh", {"prefix=9.9.9.9/32"}))->output, QString("any"));
        // A program with no rule gets exit code -1, and the call is still recorded, which is why
        // there are four calls in total.
        QCOMPARE(test::runTask(runner.runProgram("ipconfig", {}))->exitCode, -1);
        QCOMPARE(fake.calls().size(), 4);
        QCOMPARE(fake.callsTo("netsh").size(), 3);
    }

    // psQuote wraps the value in single quotes and doubles every apostrophe, including U+2018 and
    // U+2019. This keeps the value a single literal string.
    void psQuote_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("empty") << "" << "''";
        QTest::newRow("plain") << "Wi-Fi 2" << "'Wi-Fi 2'";
        QTest::newRow("one apostrophe") << "O'Brien" << "'O''Brien'";
        QTest::newRow("only apostrophes") << "''" << "''''''";
        // The embedded apostrophes are doubled, so the text that follows them stays inside the
        // literal and never becomes a separate command.
        QTest::newRow("breakout attempt") << "x'; Remove-Item C:\\ -Recurse; '"
                                          << "'x''; Remove-Item C:\\ -Recurse; '''";
        QTest::newRow("typographic quotes") << QString::fromUtf8("a\u2019b\u2018c") << QString::fromUtf8("'a\u2019\u2019b\u2018\u2018c'");
        // Inside single quotes, $ and the backtick are not expanded, so they are left unchanged.
        QTest::newRow("dollar and backtick stay literal") << "$env:x `n" << "'$env:x `n'";
        // Non-Latin text passes through with only the surrounding quotes added.
        QTest::newRow("persian") << QString::fromUtf8("اتصال") << QString::fromUtf8("'اتصال'");
    }
    void psQuote()
    {
        QFETCH(QString, value);
        QFETCH(QString, quoted);
        QCOMPARE(velmora::psQuote(value), quoted);
    }
};

// A QCoreApplication without a GUI provides the event loop that the runner's processes, timers and
// coroutines need.
QTEST_GUILESS_MAIN(CommandRunnerTest)
#include "command_runner_test.moc"
