// The console route journal: its 7-day window, its 256-entry cap, and what it ignores.
#include "sharing/console_route_journal.h"
#include "support/full_disk.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {
// A fixed clock handed to every journal, so entry ages are exact; its non-zero milliseconds show
// that stamps keep millisecond precision.
const QDateTime kNow(QDate(2026, 3, 8), QTime(18, 4, 5, 123));

// Formats a time as the journal's text stamp, with no time zone and three fraction digits, so
// tests can compare stored values as strings.
QString stamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString addressNumber(int n)
{
    // Maps n to a distinct address for n from 0 up to 249999: the third part is n / 250 and the
    // last part is n % 250 + 1. For example, n = 299 gives third part 1 and last part 50, and n =
    // 44 gives 0 and 45.
    return QStringLiteral("104.16.%1.%2").arg(n / 250).arg(n % 250 + 1);
}
}

class ConsoleRouteJournalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A fresh directory for every test function and every data row, so no journal file carries
        // over; replacing the pointer removes the previous directory.
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("console_routes.json"));
    }

    void keepsTheNewest256()
    {
        QJsonObject object;
        // Every entry is at most an hour old, well inside the seven-day window, so only the size
        // cap can remove any of them.
        for (int n = 0; n < 300; ++n)
            object.insert(addressNumber(n), stamp(kNow.addSecs(-3600 + n))); // higher n is newer
        write(QJsonDocument(object).toJson());

        // The file now holds 300 entries, and recording one more makes 301. Keeping 256 drops 301
        // - 256 = 45, which are the oldest entries, n = 0 through 44.
        ConsoleRouteJournal journal(m_path, [] { return kNow; });
        journal.record({QStringLiteral("203.0.113.5")});
        const QJsonObject kept = read();
        QCOMPARE(kept.size(), 256);
        QCOMPARE(kept.value(QStringLiteral("203.0.113.5")).toString(), stamp(kNow));
        QVERIFY(kept.contains(addressNumber(299)));
        QVERIFY(kept.contains(addressNumber(45)));
        QVERIFY(!kept.contains(addressNumber(44))); // the oldest 45 went

        // load lists addresses newest first, so the address just recorded leads and is followed by
        // the newest old entry, n = 299.
        const QStringList loaded = journal.load();
        QCOMPARE(loaded.size(), 256);
        QCOMPARE(loaded.first(), QStringLiteral("203.0.113.5"));
        QCOMPARE(loaded.at(1), addressNumber(299));
    }

    void oldAndNonDateEntriesAreDropped_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("kept");
        QTest::newRow("8 days old") << QJsonValue(stamp(kNow.addDays(-8))) << false;
        QTest::newRow("6 days old") << QJsonValue(stamp(kNow.addDays(-6))) << true;
        // Appending three digits turns the ".123" fraction into six digits, which must still parse
        // as a date.
        QTest::newRow("microseconds") << QJsonValue(stamp(kNow.addDays(-1)) + QStringLiteral("456")) << true;
        // A JSON number rather than a string, which the journal must not read as a time.
        QTest::newRow("a number") << QJsonValue(1741457045) << false;
        QTest::newRow("not a date") << QJsonValue(QStringLiteral("yesterday")) << false;
    }

    void oldAndNonDateEntriesAreDropped()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, kept);
        QJsonObject object;
        object.insert(QStringLiteral("198.51.100.7"), value);
        write(QJsonDocument(object).toJson());
        ConsoleRouteJournal journal(m_path, [] { return kNow; });
        QCOMPARE(journal.load().contains(QStringLiteral("198.51.100.7")), kept);
        journal.record({QStringLiteral("203.0.113.5")});
        QCOMPARE(read().contains(QStringLiteral("198.51.100.7")), kept);
    }

    void futureTimesAgeFromNow()
    {
        // A clock set back or an edited file must not pin an entry for good.
        QJsonObject object;
        // Five years ahead of the clock. The entry is kept, but rewriting the file clamps its
        // stamp to the current time, so it then ages normally.
        object.insert(QStringLiteral("198.51.100.9"), stamp(kNow.addYears(5)));
        write(QJsonDocument(object).toJson());
        QDateTime clock = kNow;
        ConsoleRouteJournal journal(m_path, [&] { return clock; });
        QCOMPARE(journal.load(), QStringList{QStringLiteral("198.51.100.9")});
        journal.record({QStringLiteral("203.0.113.5")});
        QCOMPARE(read().value(QStringLiteral("198.51.100.9")).toString(), stamp(kNow));
        // Eight days past the clamped stamp, the entry is outside the window. The empty record
        // call only rewrites the file, and that rewrite drops the entry.
        clock = kNow.addDays(8);
        QCOMPARE(journal.load(), QStringList());
        journal.record({});
        QVERIFY(!read().contains(QStringLiteral("198.51.100.9")));
    }

    void onlyPublicAddressesAreKept_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("kept");
        QTest::newRow("public") << "198.51.100.7" << true;
        QTest::newRow("a prefix") << "0.0.0.0/0" << false;
        QTest::newRow("a name") << "all" << false;
        QTest::newRow("private") << "192.168.1.1" << false;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("multicast") << "239.1.1.1" << false;
        QTest::newRow("leading zeros") << "198.051.100.7" << false;
        QTest::newRow("line break") << "198.51.100.7\n6.6.6.6" << false;
    }

    void onlyPublicAddressesAreKept()
    {
        QFETCH(QString, entry);
        QFETCH(bool, kept);
        // Any literal backslash-n pair becomes a real line break, so the key tested can carry an
        // actual newline.
        const QString key = QString(entry).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        QJsonObject object;
        object.insert(key, stamp(kNow.addDays(-1)));
        write(QJsonDocument(object).toJson());
        ConsoleRouteJournal journal(m_path, [] { return kNow; });
        QCOMPARE(journal.load().contains(key), kept);
        journal.record({key});
        QCOMPARE(read().contains(key), kept);
    }

    void aFullDiskKeepsTheJournal()
    {
        test::FullDisk disk;
        if (!disk.mounted())
            QSKIP("needs root to mount a small tmpfs");
        const QString path = disk.file(QStringLiteral("console_routes.json"));
        // The first record writes while the disk still has room, so the file holds one entry
        // before the disk is filled.
        ConsoleRouteJournal journal(path, [] { return kNow; });
        journal.record({QStringLiteral("198.51.100.7")});
        disk.fill();
        QStringList many;
        for (int n = 0; n < 200; ++n)
            many << addressNumber(n);
        // This write cannot fit. Both the loaded list and the directory listing show that the
        // earlier file survives whole and that no partial or temporary file is left beside it.
        journal.record(many);
        QCOMPARE(journal.load(), QStringList{QStringLiteral("198.51.100.7")});
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("console_routes.json")});
    }

    void unreadableOrUnavailableIsEmpty()
    {
        // Content that is not JSON loads as empty. A later record replaces it with a readable file
        // instead of failing.
        write("not json");
        ConsoleRouteJournal journal(m_path, [] { return kNow; });
        QCOMPARE(journal.load(), QStringList());
        journal.record({QStringLiteral("203.0.113.5")});
        QCOMPARE(journal.load(), QStringList{QStringLiteral("203.0.113.5")});

        // A journal with no path ignores record and loads nothing.
        ConsoleRouteJournal unavailable(std::nullopt);
        unavailable.record({QStringLiteral("203.0.113.5")});
        QCOMPARE(unavailable.load(), QStringList());
    }

    void recordsInCallOrder()
    {
        QDateTime clock = kNow;
        ConsoleRouteJournal journal(m_path, [&] { return clock; });
        journal.record({QStringLiteral("1.1.1.1"), QStringLiteral("2.2.2.2")});
        clock = clock.addSecs(5);
        // Recording an address again moves its stamp to the newer time, so it stays first in load
        // order.
        journal.record({QStringLiteral("1.1.1.1")});
        QCOMPARE(journal.load(), (QStringList{QStringLiteral("1.1.1.1"), QStringLiteral("2.2.2.2")}));
        QCOMPARE(read().value(QStringLiteral("1.1.1.1")).toString(), stamp(clock));
    }

private:
    void write(const QByteArray& text)
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Returns an empty object when the file is missing or does not parse, so callers can test
    // contains without extra checks.
    QJsonObject read()
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(ConsoleRouteJournalTest)
#include "console_route_journal_test.moc"
