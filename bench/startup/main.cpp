// Start-up benchmark: launches the client offscreen with an empty data folder, and reports
// the time from process start to the first frame and the resident memory after it, next to
// the same for a minimal Qt Quick window built in this tree, started in turns with the
// client so both meet the same machine; the ratio of the two medians is the figure.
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

// Finds the VmRSS line of /proc/<pid>/status, as "VmRSS:    45320 kB", and returns the first
// number after the label, 45320, in KiB; -1 when the file cannot be opened or has no such line.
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

// The clock runs from just before launch until "first-frame" appears on standard output, which is
// accumulated because the marker can arrive split over reads. More than 5 s to start or 10 s
// between outputs gives nullopt. Each run gets a fresh empty data folder, removed on return.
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
    // Sampled right after the first frame, while the process still runs.
    const long rss = residentKiB(process.processId());
    // Terminate, then kill after three seconds; the last wait reaps a killed process.
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(3000);
    return Run{ms, rss};
}

struct Series
{
    std::vector<double> frames;
    std::vector<long> rss;

    double medianFrame() const { return median(frames); }
    double maxFrame() const { return *std::max_element(frames.begin(), frames.end()); }
    double medianRssMiB() const { return median(rss) / 1024.0; }

    template <typename T>
    static double median(std::vector<T> values)
    {
        std::sort(values.begin(), values.end());
        // For an even count this takes the upper of the two middle values.
        return double(values[values.size() / 2]);
    }
};

// A run with no first frame makes main exit with 1 before printing any figure.
bool record(Series& series, const QString& exe)
{
    const auto run = runOnce(exe);
    if (!run) {
        std::fprintf(stderr, "%s did not report a first frame\n", qPrintable(exe));
        return false;
    }
    series.frames.push_back(run->firstFrameMs);
    series.rss.push_back(run->rssKiB);
    return true;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString exe = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELMORA_EXECUTABLE);
    const QString minimal = QStringLiteral(MINIMAL_WINDOW_EXECUTABLE);
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 7;
    // Warm the file cache for both.
    runOnce(exe);
    runOnce(minimal);
    Series client;
    Series yardstick;
    for (int i = 0; i < runs; ++i) {
        // Client and minimal window take turns each round, so both see the same machine load.
        if (!record(client, exe) || !record(yardstick, minimal))
            return 1;
    }
    std::printf("startup_first_frame_median: %.1f ms\n", client.medianFrame());
    std::printf("startup_first_frame_max: %.1f ms\n", client.maxFrame());
    std::printf("startup_minimal_window_first_frame_median: %.1f ms\n", yardstick.medianFrame());
    // A client median of 600 ms over a minimal window's 400 ms prints 1.50 x.
    std::printf("startup_first_frame_ratio: %.2f x\n", client.medianFrame() / yardstick.medianFrame());
    std::printf("startup_resident_memory_median: %.1f MB\n", client.medianRssMiB());
    std::printf("startup_minimal_window_resident_memory_median: %.1f MB\n", yardstick.medianRssMiB());
    std::printf("targets: first frame < 1.5 x the minimal window's, resident memory < 90 MB\n");
    return 0;
}
