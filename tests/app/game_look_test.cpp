/*
 * Checks game_look's helpers. A backend colour hex becomes an opaque QColor, and anything but a
 * plain hex string of up to 64 bits becomes a fixed neutral colour. An initial's colour is
 * lightened and its size scaled by length. The tests also cover the quality marks and the cover
 * image addresses. The colour rows compare rgba, so alpha must match as well.
 */
#include "app/game_look.h"

#include <QTest>

using namespace velmora;

class GameLookTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Parsing is strict: any prefix, sign, space or non-hex character gives the neutral colour.
    // Eight digits keep only the low 24 bits, so "00D14BD8" gives D1, 4B, D8 fully opaque, and
    // "FF" gives pure blue.
    void gameColor_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QColor>("color");
        const QColor neutral = QColor::fromRgbF(0.5490f, 0.5882f, 0.7059f);
        QTest::newRow("six digits") << "3FA7F5" << QColor(0x3F, 0xA7, 0xF5);
        QTest::newRow("lower case") << "e8a33d" << QColor(0xE8, 0xA3, 0x3D);
        QTest::newRow("leading number sign") << "#3FA7F5" << neutral;
        QTest::newRow("alpha digits dropped, still opaque") << "00D14BD8" << QColor(0xD1, 0x4B, 0xD8);
        QTest::newRow("short number") << "FF" << QColor(0, 0, 0xFF);
        QTest::newRow("0x prefix") << "0x3FA7F5" << neutral;
        QTest::newRow("sign") << "+3FA7F5" << neutral;
        QTest::newRow("blank around") << " 3FA7F5" << neutral;
        QTest::newRow("not hex") << "blue" << neutral;
        QTest::newRow("empty") << "" << neutral;
        QTest::newRow("longer than 64 bits") << "1FFFFFFFFFFFFFFFFF" << neutral;
    }

    void gameColor()
    {
        QFETCH(QString, hex);
        QFETCH(QColor, color);
        const QColor got = game_look::gameColor(hex);
        QCOMPARE(got.rgba(), color.rgba());
    }

    void initialMixesTowardWhite()
    {
        // Black mixes toward white to a red of 0.45, while white stays white; initials of up to
        // three characters scale by 0.4, and four characters scale by 0.31.
        const QColor mixed = game_look::initialColor(QColor(0, 0, 0));
        QCOMPARE(qRound(mixed.redF() * 1000), 450);
        QCOMPARE(game_look::initialColor(QColor(255, 255, 255)).rgb(), QColor(255, 255, 255).rgb());
        QCOMPARE(game_look::initialScale("S"), 0.4);
        QCOMPARE(game_look::initialScale("SLX"), 0.4);
        QCOMPARE(game_look::initialScale("SLXY"), 0.31);
    }

    void qualityMarks()
    {
        QVERIFY(!game_look::qualityMark(std::nullopt));
        QCOMPARE(game_look::qualityMark(GameQuality::great)->label, QStringLiteral("خیلی خوب"));
        QCOMPARE(game_look::qualityMark(GameQuality::fair)->color.name(), QStringLiteral("#ffc53d"));
        QCOMPARE(game_look::qualityMark(GameQuality::poor)->label, QStringLiteral("ضعیف"));
        QCOMPARE(game_look::qualityMark(GameQuality::poor)->color.name(), QStringLiteral("#ff5c7a"));
    }

    // coverUrl joins the base, "/media/" and the path, and trailing slashes on the base collapse;
    // a null or empty path gives an empty string.
    void coverAddress()
    {
        QCOMPARE(game_look::coverUrl("https://api.example", QString("covers/a.png")), QStringLiteral("https://api.example/media/covers/a.png"));
        QCOMPARE(game_look::coverUrl("https://api.example//", QString("a.png")), QStringLiteral("https://api.example/media/a.png"));
        QCOMPARE(game_look::coverUrl("https://api.example", std::nullopt), QString());
        QCOMPARE(game_look::coverUrl("https://api.example", QString()), QString());
    }
};

QTEST_GUILESS_MAIN(GameLookTest)
#include "game_look_test.moc"
