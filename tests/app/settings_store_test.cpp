/*
 * Exercises SettingsStore, which keeps its values in one JSON object file keyed by string. Values
 * are taken in memory at once and written to the file later, which flush forces, and a new store
 * on the same path reads what an earlier one left. The tests cover a missing, unreadable, damaged
 * or full-disk file, keeps of foreign keys, refusal of oversized values, merging of write bursts,
 * clearing of session keys, and a device fingerprint made once and kept in the store.
 */
#include "app/device_fingerprint.h"
#include "app/settings_store.h"
#include "support/full_disk.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <sys/resource.h>
#include <csignal>

using namespace velmora;

namespace {
QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Any open failure yields an empty array, so a missing file compares as empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

class SettingsStoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyTextReadsAbsent()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        // An empty string is not kept as a value; the key then reads as absent.
        store.writeText(SettingsStore::kViaNode, QString());
        QVERIFY(!store.readText(SettingsStore::kViaNode).has_value());
        store.writeText(SettingsStore::kViaNode, "relay-1");
        QCOMPARE(store.readText(SettingsStore::kViaNode).value(), QString("relay-1"));
    }

    void valuesSurviveANewStoreAndKeepTheirFormat()
    {
        test::TempDataDir dir;
        {
            SettingsStore store(dir.file("settings.json"));
            store.writeText(SettingsStore::kPhone, "9121234567");
            // The dismissed set goes in as b, a and comes back as a set, so its order is not
            // checked.
            store.writeDismissedAnnouncements({"b", "a"});
        }
        SettingsStore again(dir.file("settings.json"));
        QCOMPARE(again.readText(SettingsStore::kPhone).value(), QString("9121234567"));
        QCOMPARE(again.readDismissedAnnouncements(), QSet<QString>({"a", "b"}));
        // The dismissed set is a JSON array, the others are strings.
        QFile file(dir.file("settings.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
        // The file holds the full key names behind the constants, here
        // velmora.announcements.dismissed and velmora.session.phone.
        QVERIFY(all.value("velmora.announcements.dismissed").isArray());
        QVERIFY(all.value("velmora.session.phone").isString());
    }

    void unreadableFileReadsAbsentAndIsRetried()
    {
        test::TempDataDir dir;
        const QString path = dir.file("settings.json");
        // A folder where the file should be cannot be opened as a file.
        QVERIFY(QDir().mkpath(path));
        SettingsStore store(path);
        // The failed load is not remembered: once a real file replaces the folder, the next read
        // finds its value.
        QVERIFY(!store.readText(SettingsStore::kPhone).has_value());
        QVERIFY(QDir(path).removeRecursively());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"velmora.session.phone": "9350000000"})");
        file.close();
        QCOMPARE(store.readText(SettingsStore::kPhone).value_or(QString()), QString("9350000000"));
    }

    void damagedFileIsSetAsideAndStoreKeepsWorking()
    {
        test::TempDataDir dir;
        const QString path = dir.file("settings.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{not json");
        file.close();
        SettingsStore store(path);
        // Text that is not JSON reads as empty; the next flush sets the old file aside under the
        // .damaged suffix and writes a fresh one.
        QVERIFY(!store.readText(SettingsStore::kPhone).has_value());
        QVERIFY(store.writeText(SettingsStore::kPhone, "9121111111"));
        store.flush();
        QVERIFY(QFile::exists(path + ".damaged"));
        SettingsStore again(path);
        QCOMPARE(again.readText(SettingsStore::kPhone).value(), QString("9121111111"));
    }

    void withoutASupportFolderNothingIsWritten()
    {
        test::TempDataDir dir;
        const QString previous = QDir::currentPath();
        // The working folder is moved into the temporary one, so any write relative to it would
        // show up in the emptiness check below.
        QVERIFY(QDir::setCurrent(dir.path()));
        {
            SettingsStore store{QString()};
            // With an empty path writeText returns false, yet the value is still held in memory
            // for this store.
            QVERIFY(!store.writeText(SettingsStore::kPhone, "9120000000"));
            QCOMPARE(store.readText(SettingsStore::kPhone).value(), QString("9120000000")); // kept in memory
        }
        QDir::setCurrent(previous);
        QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    void failedWriteLeavesPreviousFileIntact()
    {
        test::TempDataDir dir;
        const QString path = dir.file("settings.json");
        SettingsStore store(path);
        QVERIFY(store.writeText(SettingsStore::kPhone, "9120000000"));
        store.flush();
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray previous = before.readAll();
        before.close();

        // A full disk: writes past this size fail.
        std::signal(SIGXFSZ, SIG_IGN);
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // process; the limit is lowered to 4096 bytes, well below the 20000-character value.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = store.writeText(SettingsStore::kGamesCache, QString(20000, QChar('x')));
        store.flush();
        // The old limit comes back before any check, so the test's own output can still be
        // written.
        setrlimit(RLIMIT_FSIZE, &old);

        QVERIFY(written); // taken; the file write that follows fails and is logged
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // The failed flush leaves the earlier file exactly as it was.
        QCOMPARE(after.readAll(), previous);
        // The session goes on in memory.
        QCOMPARE(store.readText(SettingsStore::kGamesCache)->size(), 20000);
    }

    void writeOnAFullDiskKeepsThePreviousFile()
    {
        test::FullDisk disk;
        // FullDisk mounts a small tmpfs and needs root; without it the test is skipped.
        if (!disk.mounted())
            QSKIP("needs root to mount a small tmpfs");
        const QString path = disk.file("settings.json");
        SettingsStore store(path);
        store.writeText(SettingsStore::kPhone, "9120000000");
        store.writeText(SettingsStore::kTokenSealed, "sealed");
        store.flush();
        const QByteArray previous = readFile(path);
        QVERIFY(previous.contains("9120000000"));

        disk.fill();
        store.writeText(SettingsStore::kGameId, "game-1");
        store.flush();
        QCOMPARE(readFile(path), previous);
        // Only settings.json is in the folder after the failed flush, so no partly written file is
        // left behind.
        QCOMPARE(disk.entries(), QStringList{"settings.json"});
        // Once there is room again the next write gets through.
        disk.release();
        // game-1 from the failed flush is still held in memory and reaches the file with this next
        // flush.
        store.writeText(SettingsStore::kExitNode, "exit-1");
        store.flush();
        SettingsStore again(path);
        QCOMPARE(again.readText(SettingsStore::kGameId).value_or(QString()), QString("game-1"));
        QCOMPARE(again.readText(SettingsStore::kPhone).value_or(QString()), QString("9120000000"));
    }

    void keysWrittenByOthersAreKept()
    {
        test::TempDataDir dir;
        const QString path = dir.file("settings.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"other.window": {"x": 3}, "velmora.session.phone": "9121111111"})");
        file.close();
        SettingsStore store(path);
        store.writeText(SettingsStore::kGameId, "g1");
        // remove drops one of the store's keys; other.window, which the store has no constant for,
        // is written back unchanged.
        store.remove(SettingsStore::kPhone);
        store.flush();
        const QJsonObject all = QJsonDocument::fromJson(readFile(path)).object();
        QCOMPARE(all.value("other.window").toObject().value("x").toInt(), 3);
        QCOMPARE(all.value("velmora.session.gameId").toString(), QString("g1"));
        QVERIFY(!all.contains("velmora.session.phone"));
    }

    void oversizedValuesAreRefused()
    {
        test::TempDataDir dir;
        const QString path = dir.file("settings.json");
        SettingsStore store(path);
        store.writeText(SettingsStore::kPhone, "9120000000");
        const QString huge(SettingsStore::kMaxValueBytes + 1, QChar('x'));
        QVERIFY(!store.writeText(SettingsStore::kGamesCache, huge));
        QVERIFY(!store.readText(SettingsStore::kGamesCache));
        store.flush();
        // The refused value is neither in memory nor in the file, which stays under 4096 bytes.
        QVERIFY(QFileInfo(path).size() < 4096);
    }

    void oversizedValuesInTheFileAreNotLoaded()
    {
        test::TempDataDir dir;
        const QString path = dir.file("settings.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray head = "{\"velmora.session.phone\": \"9121111111\", \"velmora.games.cache\": \"";
        file.write(head + QByteArray(SettingsStore::kMaxValueBytes + 1, 'x') + "\"}");
        file.close();
        SettingsStore store(path);
        QCOMPARE(store.readText(SettingsStore::kPhone).value_or(QString()), QString("9121111111"));
        // An oversized value in the file is skipped on load, while the other keys still load.
        QVERIFY(!store.readText(SettingsStore::kGamesCache));
    }

    void writesAreCoalescedAndMadeAway()
    {
        test::TempDataDir dir;
        const QString path = dir.file("settings.json");
        SettingsStore store(path);
        for (int i = 0; i < 50; ++i)
            store.writeText(SettingsStore::kGameId, QString("g%1").arg(i));
        // The values are taken at once; the file follows, once for the whole burst.
        QCOMPARE(store.readText(SettingsStore::kGameId).value_or(QString()), QString("g49"));
        store.flush();
        // fileWrites counts actual file writes; fifty writeText calls end in fewer than five.
        QVERIFY(store.fileWrites() < 5);
        QCOMPARE(SettingsStore(path).readText(SettingsStore::kGameId).value_or(QString()), QString("g49"));
    }

    void anUnreadableStoreKeepsOneFingerprintForTheRun()
    {
        test::TempDataDir dir;
        const QString path = dir.file("settings.json");
        // The store can neither load nor save, yet two calls in the same run return the same
        // 32-character fingerprint.
        QVERIFY(QDir().mkpath(path)); // a folder cannot be read as the file
        SettingsStore store(path);
        const QString first = deviceFingerprint(store);
        QCOMPARE(first.size(), 32);
        QCOMPARE(deviceFingerprint(store), first);
    }

    void clearSessionRemovesTheThreeKeysOnly()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        for (const QString& key : {SettingsStore::kPhone, SettingsStore::kTokenSealed, SettingsStore::kTokenPlain, SettingsStore::kGameId})
            store.writeText(key, "v");
        // Only the phone and the sealed and plain token are cleared; the game id stays.
        store.clearSession();
        QVERIFY(!store.readText(SettingsStore::kPhone));
        QVERIFY(!store.readText(SettingsStore::kTokenSealed));
        QVERIFY(!store.readText(SettingsStore::kTokenPlain));
        QVERIFY(store.readText(SettingsStore::kGameId));
    }

    void fingerprintIsMadeOnceAndReused()
    {
        test::TempDataDir dir;
        QString first;
        {
            SettingsStore store(dir.file("settings.json"));
            first = deviceFingerprint(store);
        }
        QCOMPARE(first.size(), 32);
        // The fingerprint is 32 lowercase hex characters. A new store on the same file returns it
        // again, and a different data folder gets a different one.
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(first).hasMatch());
        SettingsStore again(dir.file("settings.json"));
        QCOMPARE(deviceFingerprint(again), first);
        test::TempDataDir other;
        SettingsStore fresh(other.file("settings.json"));
        QVERIFY(deviceFingerprint(fresh) != first);
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
