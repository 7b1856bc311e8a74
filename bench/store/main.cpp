// Settings store benchmark: how long a change blocks the calling (interface) thread when the
// store holds a large cache, against writing the same file on that thread, and how long a
// start takes to load it. A value past the limit is refused at once.
#include "app/settings_store.h"
#include "app/store_file_writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void print(const char* name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const QString cache(SettingsStore::kMaxValueBytes - 1024, QChar('g'));
    constexpr int kRounds = 15;

    std::vector<double> blocking;
    std::vector<double> flushed;
    {
        SettingsStore store(path);
        store.writeText(SettingsStore::kGamesCache, cache);
        store.flush();
        for (int i = 0; i < kRounds; ++i) {
            QElapsedTimer timer;
            timer.start();
            store.writeText(SettingsStore::kGameId, QStringLiteral("game-%1").arg(i));
            QCoreApplication::processEvents(); // the write starts from the event loop
            blocking.push_back(timer.nsecsElapsed() / 1e6);
            store.flush();
            flushed.push_back(timer.nsecsElapsed() / 1e6);
        }
    }

    // The baseline: the same file written on this thread, as every change did before.
    std::vector<double> onThread;
    for (int i = 0; i < kRounds; ++i) {
        StoreFileWriter::Contents contents;
        contents.values.insert(QStringLiteral("games.cache"), cache);
        contents.values.insert(QStringLiteral("session.gameId"), QStringLiteral("game-%1").arg(i));
        QElapsedTimer timer;
        timer.start();
        StoreFileWriter::writeNow(path, StoreFileWriter::compose(contents, QStringLiteral("velmora.")));
        onThread.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::vector<double> loading;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        SettingsStore store(path);
        store.readText(SettingsStore::kGameId);
        loading.push_back(timer.nsecsElapsed() / 1e6);
    }

    const QString oversized(50 * 1024 * 1024, QChar('x'));
    QElapsedTimer refusal;
    refusal.start();
    {
        SettingsStore store(path);
        store.writeText(SettingsStore::kGamesCache, oversized);
    }
    const double refusedMs = refusal.nsecsElapsed() / 1e6;

    print("store_value_size", cache.size() / 1024.0 / 1024.0, "MiB");
    print("store_change_blocks_ui", median(blocking), "ms");
    print("store_change_written_after", median(flushed), "ms");
    print("store_write_on_ui_thread_baseline", median(onThread), "ms");
    print("store_load_at_start", median(loading), "ms");
    print("store_refuse_50mb_value", refusedMs, "ms");
    return 0;
}
