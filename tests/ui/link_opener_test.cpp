/*
 * Feeds openExternalLink one link of each kind it must refuse: empty, a local file, a program
 * protocol, no host, a script and text with no scheme. It expects false every time, so no link is
 * ever opened.
 */
#include "ui/link_opener.h"

#include <QTest>

using namespace velmora;

// Only the refusals are tested: an accepted link would open a browser.
class LinkOpenerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("local file") << "file:///C:/Windows/System32/calc.exe";
        QTest::newRow("program protocol") << "ms-settings:network";
        QTest::newRow("no host") << "https://";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("not a url") << "t.me/velmora";
    }

    void refused()
    {
        QFETCH(QString, url);
        // QFETCH reads the url column for the current row, so this one slot runs once per row of
        // refused_data.
        QVERIFY(!openExternalLink(url));
    }
};

QTEST_GUILESS_MAIN(LinkOpenerTest)
#include "link_opener_test.moc"
