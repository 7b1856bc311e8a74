/*
 * Runs under root and checks that dropRights strips capabilities from every thread of a process. A
 * forked child starts idle threads, calls dropRights, starts one more thread, and then reads each
 * thread's /proc status. The outcome travels back to the parent as the child's exit code, so the
 * test process keeps its own rights.
 */
#include "process_rights.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmora::engine;

namespace {

// These values are the child's exit codes. NoChild also covers a failed fork and a child that did
// not exit normally.
enum Outcome { Dropped = 0, Refused = 1, Kept = 2, NoChild = 3 };

// Every thread of this process: no effective, permitted or bounding capability, and no way
// to gain one through exec.
bool noThreadHoldsRights()
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks) {
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        // A thread that ended between the listing and the open is skipped.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = status.readAll();
        if (!text.contains("\nCapEff:\t0000000000000000\n") || !text.contains("\nCapPrm:\t0000000000000000\n")
            || !text.contains("\nCapBnd:\t0000000000000000\n") || !text.contains("\nNoNewPrivs:\t1\n"))
            return false;
    }
    // The check must see more than one thread. In the child the later thread is always running, so
    // even 0 extra threads gives two.
    return tasks.size() > 1;
}

// In a child, so this test keeps its own rights: threads already running when the rights
// go, and one started after, as a toolkit or library would leave them.
int dropInChildWithThreads(int threads)
{
    const pid_t child = ::fork();
    if (child < 0)
        return NoChild;
    if (child == 0) {
        std::atomic<bool> done{false};
        std::vector<std::thread> running;
        for (int i = 0; i < threads; ++i)
            running.emplace_back([&done] {
                while (!done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            });
        std::string error;
        int outcome = dropRights(error) ? Dropped : Refused;
        std::atomic<bool> laterStarted{false};
        running.emplace_back([&] {
            laterStarted = true;
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        // Wait until the later thread is running, so that it appears in /proc/self/task before the
        // check.
        while (!laterStarted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (outcome == Dropped && !noThreadHoldsRights())
            outcome = Kept;
        done = true;
        // Every thread is joined first, because destroying a joinable std::thread terminates the
        // process.
        for (std::thread& thread : running)
            thread.join();
        ::_exit(outcome);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal reports NoChild and not an outcome.
    return WIFEXITED(status) ? WEXITSTATUS(status) : NoChild;
}

}

class ProcessRightsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Runs before each test function, so every case is skipped without root.
        if (::geteuid() != 0)
            QSKIP("needs root: only root holds rights to give up");
    }

    void everyThreadGivesUpItsRights_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("the calling thread only") << 0;
        QTest::newRow("with other threads running") << 3;
    }

    void everyThreadGivesUpItsRights()
    {
        QFETCH(int, threads);
        QCOMPARE(dropInChildWithThreads(threads), int(Dropped));
    }
};

QTEST_GUILESS_MAIN(ProcessRightsTest)
#include "process_rights_test.moc"
