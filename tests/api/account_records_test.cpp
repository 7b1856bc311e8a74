/*
 * Checks record parsing and helpers against fixed inputs. A login result needs an explicit
 * new-user flag, and a profile falls back on defaults for unknown or missing fields. Subscription
 * day counts are whole days that never go below zero, and expiry follows the sign of the remaining
 * time. osDescription is checked row by row. The JSON helpers build a minimal valid profile that
 * each case changes by one key.
 */
#include "api/json_format_exception.h"
#include "api/os_description.h"
#include "api/records/login_result.h"
#include "api/records/profile.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmora;

namespace {
// Malformed text or a non-object top level yields an empty object, so a typo in a literal here
// silently changes what a test feeds in.
QJsonObject object(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Starts from the four fields every profile case needs and sets one more key; inserting an
// unrelated key such as "x" gives the bare profile.
QJsonObject profileWith(const QString& key, const QJsonValue& value)
{
    QJsonObject json = object("{\"id\": \"u1\", \"phone\": \"09120000000\", \"status\": \"active\",\n"
        "                                  \"createdAt\": \"2023-01-02T03:04:05Z\"}");
    json.insert(key, value);
    return json;
}
}

class AccountRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void verificationWithoutNewUserFlagFails()
    {
        QJsonObject json = object("{\"token\": \"t\", \"expiresAt\": \"2024-06-01T00:00:00Z\"}");
        // The profile is valid, so the only fault is the missing isNewUser flag, and the expected
        // message names that field and the null it found.
        json.insert("profile", profileWith("x", 1));
        try {
            LoginResult::fromJson(json);
            QFAIL("no exception");
        } catch (const JsonFormatException& e) {
            QCOMPARE(e.text(), QString("JsonFormatException: فیلد «isNewUser» باید بله/خیر باشد، نه «null»"));
        }
    }

    void profileReading()
    {
        QVERIFY(!Profile::fromJson(profileWith("subscription", "gold")).subscription);
        // An unknown status string such as "banned" reads as active rather than failing, while a
        // known one such as "deleted" is kept.
        QCOMPARE(Profile::fromJson(profileWith("status", "banned")).status, UserStatus::active);
        QCOMPARE(Profile::fromJson(profileWith("status", "deleted")).status, UserStatus::deleted);
        // A numeric string is accepted for averagePingImprovement and read as the number.
        QCOMPARE(Profile::fromJson(profileWith("averagePingImprovement", "12.5")).averagePingImprovement, 12.5);
        const Profile bare = Profile::fromJson(profileWith("x", 1));
        QVERIFY(!bare.averagePingImprovement);
        QCOMPARE(bare.totalMinutes, 0);
        QCOMPARE(bare.totalSessions, 0);
    }

    void subscriptionDays_data()
    {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<int>("daysLeft");
        QTest::addColumn<bool>("expired");
        // 36 hours counts as one whole day; an end already past gives zero days and expired,
        // whether it was a day or an hour ago.
        QTest::newRow("36 hours") << qint64(36 * 3600) << 1 << false;
        QTest::newRow("exactly two days") << qint64(48 * 3600) << 2 << false;
        QTest::newRow("ended yesterday") << qint64(-24 * 3600) << 0 << true;
        QTest::newRow("ended an hour ago") << qint64(-3600) << 0 << true;
    }
    void subscriptionDays()
    {
        QFETCH(qint64, secondsLeft);
        // A fixed UTC instant keeps the day arithmetic independent of the machine's clock and time
        // zone.
        const QDateTime now(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
        Subscription s;
        s.expiresAt = now.addSecs(secondsLeft);
        QTEST(s.daysLeft(now), "daysLeft");
        QTEST(s.expired(now), "expired");
    }

    void osDescriptions_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("description");
        // Build 22631 lies above 21999, so the name becomes Windows 11, while 21999 itself stays
        // Windows 10; a lowercase "build" is accepted and written back as "Build".
        QTest::newRow("windows 11") << "\"Windows 10 Pro\" 10.0 (Build 22631)" << "Windows 11 Pro (Build 22631)";
        QTest::newRow("windows 10") << "\"Windows 10 Pro\" 10.0 (Build 21999)" << "Windows 10 Pro (Build 21999)";
        QTest::newRow("no quotes") << "Windows 10 Home 10.0 (build 19045)" << "Windows 10 Home (Build 19045)";
        // Without a build, the quoted name keeps its own parentheses and the trailing "6.1"
        // outside the quotes is dropped.
        QTest::newRow("no build") << "\"Debian GNU/Linux 12 (bookworm)\" 6.1" << "Debian GNU/Linux 12 (bookworm)";
        QTest::newRow("only a version") << "  10.0 " << "10.0";
        QTest::newRow("empty") << "   " << "";
    }
    void osDescriptions()
    {
        QFETCH(QString, platform);
        QTEST(osDescription(platform), "description");
    }
};

QTEST_GUILESS_MAIN(AccountRecordsTest)
#include "account_records_test.moc"
