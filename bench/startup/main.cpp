// Start-up benchmark: launches the client offscreen with an empty data folder, and reports
// the time from process start to the first frame and the resident memory after it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>

namespace {

long residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct Run { double firstFrameMs; long rssKiB; };

std::optional<Run> runOnce(const QString& exe)
{
    QTemporaryDir data;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELMORA_DATA_DIR"), data.path());
    env.insert(QStringLiteral("VELMORA_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(exe, {});
    if (!process.waitForStarted(5000))
        return std::nullopt;
    QByteArray out;
    while (!out.contains("first-frame")) {
        if (!process.waitForReadyRead(10000))
            return std::nullopt;
        out += process.readAllStandardOutput();
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    const long rss = residentKiB(process.processId());
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(3000);
    return Run{ms, rss};
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString exe = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELMORA_EXECUTABLE);
    std::vector<double> frames;
    std::vector<long> rss;
    runOnce(exe); // warm the file cache
    for (int i = 0; i < 5; ++i) {
        const auto run = runOnce(exe);
        if (!run) {
            std::fprintf(stderr, "the client did not report a first frame\n");
            return 1;
        }
        frames.push_back(run->firstFrameMs);
        rss.push_back(run->rssKiB);
    }
    std::sort(frames.begin(), frames.end());
    std::sort(rss.begin(), rss.end());
    std::printf("startup_first_frame_median: %.1f ms\n", frames[frames.size() / 2]);
    std::printf("startup_first_frame_max: %.1f ms\n", frames.back());
    std::printf("startup_resident_memory_median: %.1f MB\n", rss[rss.size() / 2] / 1024.0);
    std::printf("targets: first frame < 600 ms, resident memory < 90 MB\n");
    return 0;
}
