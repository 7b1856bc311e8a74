/*
 * Checks the Persian relative-time and message-time texts against a fixed UTC "now", using
 * data-driven rows. relativeTime covers the buckets from a future time up to thirty days.
 * pastThirtyDaysTheDateItself expects the plain Persian date once an age is past thirty days.
 * messageTimeIsLocalHoursAndMinutes expects zero-padded local hours and minutes in Persian digits,
 * with the seconds dropped.
 */
#include "app/persian_format.h"
#include "ui/support/support_time_text.h"

#include <QTest>

using namespace velmora;

class SupportTimeTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void relativeTime_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        // A future time, which has a negative age, gives the same text as an age of zero.
        QTest::newRow("in the future") << qint64(-300) << "همین حالا";
        QTest::newRow("now") << qint64(0) << "همین حالا";
        QTest::newRow("59 s") << qint64(59) << "همین حالا";
        // Ages are truncated, not rounded: 90 seconds is one whole minute, and 3599 seconds gives
        // 59 minutes rather than an hour.
        QTest::newRow("90 s") << qint64(90) << "۱ دقیقه پیش";
        QTest::newRow("59 min 59 s") << qint64(3599) << "۵۹ دقیقه پیش";
        QTest::newRow("1 h") << qint64(3600) << "۱ ساعت پیش";
        // One minute short of a day is still 23 whole hours; the day bucket starts exactly at
        // 86400 seconds.
        QTest::newRow("23 h 59 min") << qint64(24 * 3600 - 60) << "۲۳ ساعت پیش";
        QTest::newRow("24 h") << qint64(24 * 3600) << "۱ روز پیش";
        QTest::newRow("12 days") << qint64(12 * 86400 + 7000) << "۱۲ روز پیش";
        // Exactly thirty days is still relative; pastThirtyDaysTheDateItself shows that one second
        // more switches to the date.
        QTest::newRow("30 days") << qint64(30 * 86400) << "۳۰ روز پیش";
    }

    void relativeTime()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // A fixed UTC instant is passed in rather than read from the clock, so each row gives the
        // same result on any machine.
        const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
        QCOMPARE(relativeTimeText(now.addSecs(-secondsAgo), now), text);
    }

    void pastThirtyDaysTheDateItself_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::newRow("30 days 5 hours") << qint64(30 * 86400 + 5 * 3600);
        QTest::newRow("30 days and a second") << qint64(30 * 86400 + 1);
        QTest::newRow("31 days") << qint64(31 * 86400);
        QTest::newRow("45 days") << qint64(45 * 86400);
        QTest::newRow("two years") << qint64(730 * 86400);
    }

    void pastThirtyDaysTheDateItself()
    {
        QFETCH(qint64, secondsAgo);
        const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
        const QDateTime then = now.addSecs(-secondsAgo);
        QCOMPARE(relativeTimeText(then, now), toPersianDate(then));
    }

    void messageTimeIsLocalHoursAndMinutes_data()
    {
        QTest::addColumn<QTime>("local");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << QTime(9, 5) << "۰۹:۰۵";
        QTest::newRow("evening") << QTime(21, 40, 59) << "۲۱:۴۰";
        QTest::newRow("midnight") << QTime(0, 0) << "۰۰:۰۰";
    }

    void messageTimeIsLocalHoursAndMinutes()
    {
        QFETCH(QTime, local);
        QFETCH(QString, text);
        // The moment is built in local time but passed as UTC, so the text must convert it back to
        // local time; 21:40:59 shows as 21:40.
        const QDateTime moment(QDate(2026, 3, 10), local, Qt::LocalTime);
        QCOMPARE(messageTimeText(moment.toUTC()), text);
    }
};

QTEST_GUILESS_MAIN(SupportTimeTextTest)
#include "support_time_text_test.moc"
