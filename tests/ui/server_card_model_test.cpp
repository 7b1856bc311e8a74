// The server card's rules: texts and load chip of the chosen route, when the card shows,
// and the route-test button that works only while the connection is off.
#include "ui/server_card_model.h"

#include <QTest>

using namespace velmora;

namespace {

// The shell catalogue's server views: a city that is not known is empty text.
QVariantList serverViews()
{
    // Each view is a QVariantMap with the same key set; "country" is fixed for every server, so
    // only id, name, city, role and load vary between rows.
    auto view = [](const QString& id, const QString& name, const QString& city, const QString& role, const QString& load) {
        return QVariantMap{{"id", id}, {"name", name}, {"country", "country"}, {"city", city}, {"role", role}, {"load", load}};
    };
    // Three exits ("de", "ae", "fi") carry the loads free, busy and full, and two entries ("ir",
    // "rl") follow at indices 3 and 4. "ae" and "rl" have an empty city, which lets the rows check
    // that a name stands alone without the " — city" suffix.
    return {view("de", "Frankfurt 1", "Frankfurt", "exit", "free"), view("ae", "Dubai 1", "", "exit", "busy"),
            view("fi", "Helsinki 1", "Helsinki", "exit", "full"), view("ir", "Tehran 1", "Tehran", "entry", "free"),
            view("rl", "Relay", "", "entry", "busy")};
}

}

class ServerCardModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives an exit id, a via id and the expected texts. For example, exit "de" with via
    // "gone" finds no relay, so the subtitle falls back to the direct text. Exit "gone" finds no
    // exit, so the title is the not-chosen text and no chip shows, while a listed via still fills
    // the subtitle.
    void texts_data()
    {
        QTest::addColumn<QString>("exitId");
        QTest::addColumn<QString>("viaId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("load"); // empty: no chip
        QTest::addColumn<QColor>("loadColor");
        // The loads map to colours as free to grey, busy to amber and full to red. Rows without a
        // chip carry grey only to fill the column, because the colour is never compared for them.
        const QColor grey(0x81, 0x81, 0x8C), amber(0xFF, 0xC5, 0x3D), red(0xFF, 0x5C, 0x7A);
        QTest::newRow("direct, exit with a city") << "de" << "" << "Frankfurt 1 — Frankfurt" << "اتصال مستقیم" << "خلوت" << grey;
        QTest::newRow("through a relay with a city") << "ae" << "ir" << "Dubai 1" << "از راه Tehran 1 — Tehran" << "شلوغ" << amber;
        QTest::newRow("through a relay without a city") << "fi" << "rl" << "Helsinki 1 — Helsinki" << "از راه Relay" << "پر" << red;
        QTest::newRow("a relay that is not listed") << "de" << "gone" << "Frankfurt 1 — Frankfurt" << "اتصال مستقیم" << "خلوت" << grey;
        QTest::newRow("no chosen exit") << "" << "" << "سرور انتخاب نشده" << "اتصال مستقیم" << "" << grey;
        QTest::newRow("an exit that is not listed") << "gone" << "ir" << "سرور انتخاب نشده" << "از راه Tehran 1 — Tehran" << "" << grey;
    }
    // One fresh model per row receives the server list first, then the exit id, then the via id,
    // and the getters are read only after all three are set.
    void texts()
    {
        QFETCH(QString, exitId);
        QFETCH(QString, viaId);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, load);
        QFETCH(QColor, loadColor);
        ServerCardModel card;
        card.setServers(serverViews());
        card.setExitId(exitId);
        card.setViaId(viaId);
        QCOMPARE(card.title(), title);
        QCOMPARE(card.subtitle(), subtitle);
        // The chip shows exactly when the expected load text is non-empty.
        QCOMPARE(card.loadShown(), !load.isEmpty());
        QCOMPARE(card.loadText(), load);
        if (card.loadShown())
            QCOMPARE(card.loadColor(), loadColor);
    }

    // Whether the card shows depends on the list holding a view whose role is "exit". Indices {3,
    // 4} are both entries, so the card stays hidden; {4, 1} puts the Dubai exit after a relay, so
    // it shows even when the exit is not first.
    void shownOnlyWithAnExitServer_data()
    {
        QTest::addColumn<QList<int>>("picked"); // indices into the views
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty list") << QList<int>{} << false;
        QTest::newRow("relays only") << QList<int>{3, 4} << false;
        QTest::newRow("one exit") << QList<int>{4, 1} << true;
    }
    void shownOnlyWithAnExitServer()
    {
        QFETCH(QList<int>, picked);
        QFETCH(bool, shown);
        QVariantList views;
        for (int i : picked)
            views.append(serverViews()[i]);
        ServerCardModel card;
        card.setServers(views);
        // No exit id is set here, so the result comes from the server list alone.
        QCOMPARE(card.shown(), shown);
    }

    // With the connection off, the button is enabled and has an empty tooltip; with it on, the
    // button is disabled and the tooltip carries the notice text.
    void buttonWorksOnlyWhileTheConnectionIsOff_data()
    {
        QTest::addColumn<bool>("off");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("off") << true << true << "";
        QTest::newRow("on") << false << false << "برای تست راهها، اول اتصال را خاموش کن";
    }
    void buttonWorksOnlyWhileTheConnectionIsOff()
    {
        QFETCH(bool, off);
        QFETCH(bool, enabled);
        QFETCH(QString, tooltip);
        ServerCardModel card;
        card.setServers(serverViews());
        card.setExitId("de");
        card.setConnectionOff(off);
        // buttonEnabled is read by name through the meta-object. A name that is not a property
        // would give an invalid QVariant, which reads as false.
        QCOMPARE(card.property("buttonEnabled").toBool(), enabled);
        QCOMPARE(card.buttonTooltip(), tooltip);
        // The button text and the notice are the same in both rows; the notice is the tooltip text
        // with a closing full stop.
        QCOMPARE(card.buttonText(), QStringLiteral("تست و انتخاب"));
        QCOMPARE(card.connectionOnNotice(), QStringLiteral("برای تست راهها، اول اتصال را خاموش کن."));
    }
};

QTEST_GUILESS_MAIN(ServerCardModelTest)
#include "server_card_model_test.moc"
