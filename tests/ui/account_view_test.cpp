/*
 * Checks the account screen's helpers against hand-built Profile and Subscription values.
 * accountStatTiles turns a profile into value and label tiles, subscriptionRemainingShare gives
 * the fraction of a plan left at a given instant, and memberSinceText builds the joined-since
 * line. Each _data table feeds the slot of the same name, which QFETCHes its columns, so every row
 * runs as its own case.
 */
#include "ui/account_view.h"

#include <QTest>

using namespace velmora;

namespace {
// Every row ends its time with Z, so the parsed QDateTime is in UTC and the shares do not depend
// on the machine's time zone.
QDateTime utc(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}
}

class AccountViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tiles_data()
    {
        // A tile appears only for a value above zero, so the expected list can be shorter than
        // three or empty.
        QTest::addColumn<int>("minutes");
        QTest::addColumn<std::optional<double>>("improvement");
        QTest::addColumn<int>("sessions");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("nothing yet") << 0 << std::optional<double>() << 0 << QStringList();
        // 59 minutes makes no whole hour, so the lone value is the session count of 1. In the next
        // row, 60 minutes gives the hour and zero sessions add no tile.
        QTest::newRow("59 minutes is no hour") << 59 << std::optional<double>() << 1 << QStringList{"۱"};
        QTest::newRow("60 minutes is one hour") << 60 << std::optional<double>() << 0 << QStringList{"۱"};
        // 150 minutes floors to 2 hours and 23.5 rounds to 24 with a percent sign. Tiles come in
        // the order hours, improvement, sessions.
        QTest::newRow("all three in order") << 150 << std::optional<double>(23.5) << 12
                                            << QStringList{"۲", "۲۴٪", "۱۲"};
        // An improvement that is present but zero or negative still gives no tile.
        QTest::newRow("no improvement is left out") << 0 << std::optional<double>(0.0) << 3 << QStringList{"۳"};
        QTest::newRow("worse ping is left out") << 0 << std::optional<double>(-4.0) << 0 << QStringList();
    }

    void tiles()
    {
        QFETCH(int, minutes);
        QFETCH(std::optional<double>, improvement);
        QFETCH(int, sessions);
        QFETCH(QStringList, values);
        Profile profile;
        profile.totalMinutes = minutes;
        profile.averagePingImprovement = improvement;
        profile.totalSessions = sessions;
        QStringList got;
        // Only the value strings are collected, so this checks count and order; labels and accent
        // are checked in tileLabels.
        for (const StatTile& tile : accountStatTiles(profile))
            got.append(tile.value);
        QCOMPARE(got, values);
    }

    void tileLabels()
    {
        Profile profile;
        profile.totalMinutes = 120;
        profile.averagePingImprovement = 10;
        profile.totalSessions = 2;
        const auto tiles = accountStatTiles(profile);
        QCOMPARE(tiles.size(), 3);
        QCOMPARE(tiles[0].label, QStringLiteral("ساعت بازی محافظتشده"));
        QCOMPARE(tiles[1].label, QStringLiteral("میانگین بهبود پینگ"));
        // Only the improvement tile, in the middle, is accented.
        QVERIFY(tiles[1].accent && !tiles[0].accent && !tiles[2].accent);
        QCOMPARE(tiles[2].label, QStringLiteral("بار وصل شدهای"));
    }

    void remainingShare_data()
    {
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("expires");
        QTest::addColumn<QString>("now");
        QTest::addColumn<double>("share");
        // A four-hour plan one hour in leaves 3 of 4 hours, so 0.75.
        QTest::newRow("a quarter used") << "2026-01-01T00:00:00Z" << "2026-01-01T04:00:00Z" << "2026-01-01T01:00:00Z" << 0.75;
        // Elapsed time counts only whole minutes: 1 min 59 s is 1 of 10 minutes, which leaves 0.9.
        QTest::newRow("seconds do not count") << "2026-01-01T00:00:00Z" << "2026-01-01T00:10:00Z" << "2026-01-01T00:01:59Z" << 0.9;
        // Past the expiry the share clamps to 0; before the start, in the next row, it clamps to
        // 1.
        QTest::newRow("ended") << "2026-01-01T00:00:00Z" << "2026-01-01T01:00:00Z" << "2026-02-01T00:00:00Z" << 0.0;
        QTest::newRow("not started yet") << "2026-01-01T00:00:00Z" << "2026-01-01T01:00:00Z" << "2025-12-31T00:00:00Z" << 1.0;
        // A plan under a minute long has no whole minutes, so even at its start the share is 0.
        QTest::newRow("under a minute long") << "2026-01-01T00:00:00Z" << "2026-01-01T00:00:59Z" << "2026-01-01T00:00:00Z" << 0.0;
        QTest::newRow("ends before it starts") << "2026-01-02T00:00:00Z" << "2026-01-01T00:00:00Z" << "2026-01-01T00:00:00Z" << 0.0;
    }

    void remainingShare()
    {
        QFETCH(QString, started);
        QFETCH(QString, expires);
        QFETCH(QString, now);
        QFETCH(double, share);
        Subscription plan;
        plan.startedAt = utc(started);
        plan.expiresAt = utc(expires);
        QCOMPARE(subscriptionRemainingShare(plan, utc(now)), share);
    }

    // A plan whose start is left at its default, with only an expiry set, reports 0 rather than a
    // share.
    void noStartNoProgress()
    {
        Subscription plan;
        plan.expiresAt = utc("2027-01-01T00:00:00Z");
        QCOMPARE(subscriptionRemainingShare(plan, utc("2026-06-01T00:00:00Z")), 0.0);
    }

    void memberSince()
    {
        // Without a profile, a fixed account label is shown instead of a date.
        QCOMPARE(memberSinceText(std::nullopt), QStringLiteral("حساب Velmora"));
        Profile profile;
        profile.createdAt = utc("2025-03-20T21:00:00Z"); // Tehran midnight of Nowruz 1404
        // Only the prefix is pinned, so the formatted date after it is left free.
        QVERIFY(memberSinceText(profile).startsWith(QStringLiteral("عضو از ")));
    }
};

// Runs the slots under a QCoreApplication, because none of these helpers needs a window.
QTEST_GUILESS_MAIN(AccountViewTest)
#include "account_view_test.moc"
