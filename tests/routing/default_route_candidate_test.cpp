/*
 * Checks two DefaultRouteCandidate statics: listFromOutput, which turns a run's exit code and JSON
 * text into candidates, and chooseForPin, which picks one route from such a list. The listing rows
 * only count candidates. The strict-field test shows how wrongly typed fields fall back. The
 * choice rows name the winner by its interface index.
 */
#include "routing/default_route_candidate.h"

#include <QTest>

using namespace velmora;

class DefaultRouteCandidateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheListing_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("count");
        // Each object carries If, Hop, Metric, Alias, Hardware and Up, which fill the aggregate's
        // fields in that order.
        const QString two = R"([{"If":12,"Hop":"192.168.1.1","Metric":35,"Alias":"Wi-Fi","Hardware":true,"Up":true},)"
                            R"({"If":7,"Hop":"10.0.0.1","Metric":25,"Alias":"Ethernet","Hardware":true,"Up":true}])";
        QTest::newRow("array") << 0 << two << 2;
        // Surrounding spaces and a trailing CRLF are tolerated, and a lone object is read as a
        // list of one.
        QTest::newRow("single object is a list of one")
            << 0 << R"(  {"If":3,"Hop":"10.0.0.1","Metric":5,"Alias":"vEthernet","Hardware":false,"Up":true})" "\r\n" << 1;
        QTest::newRow("not json") << 0 << "Get-NetRoute : not recognized" << 0;
        QTest::newRow("empty") << 0 << "" << 0;
        // A non-zero exit code throws away output that would otherwise give two candidates; -1
        // stands for a run that never started.
        QTest::newRow("failed run") << 1 << two << 0;
        QTest::newRow("runner failure") << -1 << "execvp: No such file or directory" << 0;
        // Entries that are not objects are skipped, while an object with only If still yields a
        // candidate.
        QTest::newRow("non-objects skipped") << 0 << R"([1, "x", null, {"If":4}])" << 1;
        QTest::newRow("json scalar") << 0 << "42" << 0;
    }
    void readsTheListing()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(int, count);
        QCOMPARE(DefaultRouteCandidate::listFromOutput({exitCode, output}).size(), count);
    }

    void fieldValuesAreReadStrictly()
    {
        // Every field of the first object has the wrong JSON type: text for the index, a number
        // for the hop, a fraction for the metric, null for the alias, text and a number for the
        // two bools.
        const auto list = DefaultRouteCandidate::listFromOutput(
            {0, R"([{"If":"12","Hop":17,"Metric":35.5,"Alias":null,"Hardware":"true","Up":1},)"
                R"({"If":12,"Hop":"192.168.1.1","Metric":35,"Alias":"Wi-Fi","Hardware":true,"Up":true}])"});
        QCOMPARE(list.size(), 2);
        // Wrong types fall back to zero, empty or false, except the numeric hop, which is kept as
        // the text 17.
        QCOMPARE(list[0], (DefaultRouteCandidate{0, "17", 0, "", false, false}));
        QCOMPARE(list[1], (DefaultRouteCandidate{12, "192.168.1.1", 35, "Wi-Fi", true, true}));
    }

    void choiceForThePin_data()
    {
        QTest::addColumn<QList<DefaultRouteCandidate>>("candidates");
        QTest::addColumn<int>("chosenIndex"); // -1: none
        const DefaultRouteCandidate wifi{12, "192.168.1.1", 35, "Wi-Fi", true, true};
        const DefaultRouteCandidate ethernet{7, "10.0.0.1", 25, "Ethernet", true, true};
        const DefaultRouteCandidate virtualUp{30, "172.20.0.1", 5, "vEthernet", false, true};
        const DefaultRouteCandidate unplugged{9, "10.9.9.1", 1, "Ethernet 2", true, false};
        const DefaultRouteCandidate wifiSameMetric{14, "192.168.2.1", 25, "Wi-Fi 2", true, true};
        // Between two hardware routes that are up, metric 25 beats 35.
        QTest::newRow("lowest metric among hardware") << QList{wifi, ethernet} << 7;
        // Hardware is preferred before metrics are compared: the virtual route at metric 5 loses
        // to Wi-Fi at 35.
        QTest::newRow("hardware beats a cheaper virtual") << QList{virtualUp, wifi} << 12;
        QTest::newRow("only virtual") << QList{virtualUp} << 30;
        // A route that is not up is never picked, even at metric 1.
        QTest::newRow("hardware not connected never chosen") << QList{unplugged, wifi} << 12;
        QTest::newRow("only unplugged") << QList{unplugged} << -1;
        // With no hardware route up, a virtual route that is up is still taken.
        QTest::newRow("unplugged hardware does not shut out a virtual") << QList{unplugged, virtualUp} << 30;
        // Equal metrics keep the earlier entry.
        QTest::newRow("equal metric keeps listing order") << QList{wifiSameMetric, ethernet} << 14;
        QTest::newRow("none") << QList<DefaultRouteCandidate>{} << -1;
    }
    void choiceForThePin()
    {
        QFETCH(QList<DefaultRouteCandidate>, candidates);
        QFETCH(int, chosenIndex);
        const auto chosen = DefaultRouteCandidate::chooseForPin(candidates);
        // No choice maps to -1 so it can be compared with the index column.
        QCOMPARE(chosen ? chosen->ifIndex : -1, chosenIndex);
    }
};

QTEST_GUILESS_MAIN(DefaultRouteCandidateTest)
#include "default_route_candidate_test.moc"
