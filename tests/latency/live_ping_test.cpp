/*
 * Tests for LivePing, which merges a tunnel stream and a game stream of readings into one shown
 * value and a history of shown values. While the game answers, its readings win and tunnel
 * readings given with a target are held back. One lost game reading keeps the last game value; a
 * second one in a row marks the game dead and shows the latest held tunnel reading. The boolean
 * each call returns tells whether the shown reading changed, and gameMisses counts losses until a
 * game answer resets it.
 */
#include "latency/live_ping.h"

#include <QTest>

using namespace velmora;

using History = QList<std::optional<int>>;

namespace {

PingReading at(int ms) { return PingReading(1, {ms}); }
PingReading lost() { return PingReading(1, {}); }

}

class LivePingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneGameMissIsToleratedTheSecondSwitchesToTheTunnel()
    {
        LivePing live;
        QVERIFY(live.tunnelReading(at(30), true)); // the game has not answered yet
        QVERIFY(!live.fromGame());
        QVERIFY(live.gameReading(at(60)));
        QVERIFY(live.fromGame());
        QVERIFY(live.gameAlive());
        QVERIFY(!live.tunnelReading(at(31), true)); // a living game keeps the card

        // The first lost game reading is tolerated: 60 stays shown and the game still counts as
        // alive.
        QVERIFY(!live.gameReading(lost()));
        QCOMPARE(live.reading(), std::optional(at(60)));
        QVERIFY(live.fromGame());
        QVERIFY(live.gameAlive());
        QCOMPARE(live.gameMisses(), 1);

        QVERIFY(!live.tunnelReading(at(32), true));
        // The second miss in a row hands the card to the tunnel reading held since, 32; the
        // earlier held 31 was replaced and never shown.
        QVERIFY(live.gameReading(lost()));
        QCOMPARE(live.reading(), std::optional(at(32)));
        QVERIFY(!live.fromGame());
        QVERIFY(!live.gameAlive());
        QCOMPARE(live.gameMisses(), 2);
        // History holds only shown values, so 31 never appears in it.
        QCOMPARE(live.history(), (History{30, 60, 32}));

        // A dead game no longer holds the tunnel's readings back; the game's return takes over.
        QVERIFY(live.tunnelReading(at(33), true));
        QVERIFY(!live.gameReading(lost()));
        QCOMPARE(live.gameMisses(), 3);
        QVERIFY(live.gameReading(at(58)));
        QVERIFY(live.fromGame());
        // A game answer resets the miss count and the game takes the card back.
        QCOMPARE(live.gameMisses(), 0);
        QCOMPARE(live.history(), (History{30, 60, 32, 33, 58}));
    }

    void aGameThatNeverAnsweredChangesNothing()
    {
        LivePing live;
        QVERIFY(!live.gameReading(lost()));
        QVERIFY(!live.gameReading(lost()));
        // Misses are counted, but with nothing to fall back on nothing is shown and history stays
        // empty.
        QCOMPARE(live.reading(), std::nullopt);
        QVERIFY(live.history().isEmpty());
        QCOMPARE(live.gameMisses(), 2);
    }

    void aGameDyingWithoutTunnelReadingKeepsItsValue()
    {
        LivePing live;
        QVERIFY(live.gameReading(at(40)));
        QVERIFY(!live.gameReading(lost()));
        QVERIFY(!live.gameReading(lost()));
        QVERIFY(!live.gameAlive());
        // With no tunnel reading to switch to, the dead game's last value stays shown.
        QCOMPARE(live.reading(), std::optional(at(40)));
        QVERIFY(live.tunnelReading(at(20), true));
        QVERIFY(!live.fromGame());
    }

    void withoutATargetEveryTunnelReadingIsShown()
    {
        LivePing live;
        QVERIFY(live.tunnelReading(at(20), false));
        // Without a target, a lost tunnel reading is shown too and enters history as an empty
        // slot.
        QVERIFY(live.tunnelReading(lost(), false));
        QCOMPARE(live.tunnelReadingValue(), std::optional(lost()));
        QCOMPARE(live.history(), (History{20, std::nullopt}));
        QVERIFY(!live.fromGame());
    }

    void historyKeepsTheLastSixty()
    {
        LivePing live;
        // 61 readings into a history of 60 drop the oldest, so 1 is gone and 2 comes first.
        for (int ms = 1; ms <= 61; ++ms)
            live.tunnelReading(at(ms), false);
        QCOMPARE(live.history().size(), qsizetype(60));
        QCOMPARE(live.history().first(), std::optional(2));
        QCOMPARE(live.history().last(), std::optional(61));
    }

    void resetForgetsEverything()
    {
        LivePing live;
        live.tunnelReading(at(20), true);
        live.gameReading(at(30));
        live.gameReading(lost());
        // reset clears the held tunnel reading, the miss count and both flags, not just the
        // history.
        live.reset();
        QCOMPARE(live.reading(), std::nullopt);
        QCOMPARE(live.tunnelReadingValue(), std::nullopt);
        QVERIFY(live.history().isEmpty());
        QVERIFY(!live.gameAlive());
        QVERIFY(!live.fromGame());
        QCOMPARE(live.gameMisses(), 0);
    }
};

QTEST_GUILESS_MAIN(LivePingTest)
#include "live_ping_test.moc"
