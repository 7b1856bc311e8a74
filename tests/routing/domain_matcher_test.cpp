/*
 * Checks DomainMatcher, which is built from a list of entries: a leading *. makes a suffix pattern
 * and any other entry an exact name. Entries and queried names are trimmed, lower-cased and
 * stripped of a trailing dot before they are compared.
 */
#include "routing/domain_matcher.h"

#include <QTest>

using namespace velmora;

class DomainMatcherTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");

        // Lease: one pattern "*.cdn.game.test" and one exact name "Login.Game.Test.".
        QTest::newRow("the suffix itself") << "cdn.game.test" << true;
        // A pattern matches its own suffix and names at any depth below it, but only at a label
        // boundary, so xcdn.game.test fails.
        QTest::newRow("below the suffix") << "eu1.cdn.game.test" << true;
        QTest::newRow("deep below the suffix") << "a.b.cdn.game.test" << true;
        QTest::newRow("suffix without a dot before it") << "xcdn.game.test" << false;
        QTest::newRow("exact name, capitals, trailing dot") << "LOGIN.GAME.TEST." << true;
        QTest::newRow("exact name with spaces") << "  login.game.test " << true;
        // An exact name matches only itself, not the names below it.
        QTest::newRow("below the exact name") << "eu.login.game.test" << false;
        QTest::newRow("above both") << "game.test" << false;
        QTest::newRow("empty") << "" << false;
        // Empty input and input of only dots match nothing.
        QTest::newRow("only dots") << "..." << false;
    }

    void matches()
    {
        QFETCH(QString, name);
        QFETCH(bool, matches);
        const DomainMatcher matcher(QStringList{"*.CDN.game.test", " Login.Game.Test. "});
        QCOMPARE(matcher.matches(name), matches);
    }

    void emptyOnlyWithoutNamesOrPatterns()
    {
        QVERIFY(DomainMatcher(QStringList{}).isEmpty());
        QVERIFY(!DomainMatcher(QStringList{"*.game.test"}).isEmpty());
        QVERIFY(!DomainMatcher(QStringList{"game.test"}).isEmpty());
        // Only entries that start with *. count as patterns: two of the three here.
        QCOMPARE(DomainMatcher(QStringList{"*.a.test", "b.test", "*.c.test"}).patternCount(), 2);
    }
};

QTEST_GUILESS_MAIN(DomainMatcherTest)
#include "domain_matcher_test.moc"
