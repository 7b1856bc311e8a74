/*
 * Checks the Persian text helpers. ASCII digits become Persian digits. The display rule adds a
 * right-to-left mark when a paragraph with Persian letters would otherwise start left to right.
 * Gregorian dates convert to solar Hijri dates, and a UTC moment becomes a Persian date read in
 * local time.
 */
#include "app/persian_format.h"

#include <QTest>
#include <QTimeZone>

using namespace velmora;

class PersianFormatTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void digits()
    {
        QCOMPARE(toPersianDigits("v1.20 (45)"), QString("v۱.۲۰ (۴۵)"));
        QCOMPARE(toPersianDigits("بدون عدد"), QString("بدون عدد"));
    }

    // The one rule every screen shows Persian text through.
    void display_data()
    {
        // U+200F is the right-to-left mark; U+2066 and U+2069 below open and close a left-to-right
        // isolate.
        const QString rlm(QChar(0x200F));
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The mark is added only when the first strong character is Latin and the text has Persian
        // letters; a digit standing alone becomes Persian, but digits inside a Latin word such as
        // w4-lan or PS5 stay as they are.
        QTest::newRow("a Latin name first: the paragraph still runs right to left")
            << "Ember Kingdoms و Rift Runners به فهرست اضافه شدند."
            << rlm + "Ember Kingdoms و Rift Runners به فهرست اضافه شدند.";
        QTest::newRow("Persian first: unchanged") << "نسخه ۱ آماده است" << "نسخه ۱ آماده است";
        QTest::newRow("digits in Persian text become Persian")
            << "PNG، JPEG یا WebP تا 2 مگابایت" << rlm + "PNG، JPEG یا WebP تا ۲ مگابایت";
        QTest::newRow("a Latin name keeps its digits")
            << "اترنت · w4-lan، 2 میلی‌ثانیه تا مودم" << "اترنت · w4-lan، ۲ میلی‌ثانیه تا مودم";
        QTest::newRow("a Latin word with a digit inside a Persian sentence")
            << "در PS5 و Xbox Series X" << "در PS5 و Xbox Series X";
        QTest::newRow("a phone in its isolate does not decide the direction")
            << QString(QChar(0x2066)) + "+۹۸ ۹۱۲" + QChar(0x2069) + " کد" << QString(QChar(0x2066)) + "+۹۸ ۹۱۲" + QChar(0x2069) + " کد";
        QTest::newRow("no Persian letters: left alone") << "Debian GNU/Linux 12" << "Debian GNU/Linux 12";
        QTest::newRow("empty") << "" << "";
    }
    void display()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(persianDisplay(text), shown);
        // Every result with Persian letters must read right to left, as QString::isRightToLeft
        // judges it.
        QVERIFY(!hasPersianLetters(shown) || shown.isRightToLeft());
    }

    void solarHijri_data()
    {
        QTest::addColumn<QDate>("gregorian");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        // The rows fall around the new year and on a Gregorian leap day; the last month has 30
        // days in 1403 and 29 in 1402.
        QTest::newRow("nowruz 1404") << QDate(2025, 3, 21) << 1404 << 1 << 1;
        QTest::newRow("last day of 1403") << QDate(2025, 3, 20) << 1403 << 12 << 30;
        QTest::newRow("nowruz 1403") << QDate(2024, 3, 20) << 1403 << 1 << 1;
        QTest::newRow("last day of 1402") << QDate(2024, 3, 19) << 1402 << 12 << 29;
        QTest::newRow("gregorian new year") << QDate(2025, 1, 1) << 1403 << 10 << 12;
        QTest::newRow("first of mehr") << QDate(2024, 9, 22) << 1403 << 7 << 1;
        QTest::newRow("end of shahrivar") << QDate(2024, 9, 21) << 1403 << 6 << 31;
        QTest::newRow("leap day") << QDate(2024, 2, 29) << 1402 << 12 << 10;
    }
    void solarHijri()
    {
        QFETCH(QDate, gregorian);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        const SolarHijriDate d = toSolarHijri(gregorian.year(), gregorian.month(), gregorian.day());
        QCOMPARE(d.year, year);
        QCOMPARE(d.month, month);
        QCOMPARE(d.day, day);
    }

    // A UTC midnight read in a zone ahead of UTC falls later that same local day, so the result
    // must be the first day of the year; TZ is cleared again afterwards.
    void firstMomentOfNowruzInAZoneAheadOfUtc()
    {
        qputenv("TZ", "Asia/Tehran");
        tzset();
        const QDateTime expires(QDate(2025, 3, 21), QTime(0, 0), QTimeZone::utc());
        QCOMPARE(toPersianDate(expires), QString("۱ فروردین ۱۴۰۴"));
        qunsetenv("TZ");
        tzset();
    }
};

QTEST_GUILESS_MAIN(PersianFormatTest)
#include "persian_format_test.moc"
