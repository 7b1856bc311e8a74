/*
 * Tests `AccountSection`, which shows a profile and plan card from injected `Sources`, with a
 * fixed clock. `refresh` runs `refreshProfile`, ignores repeated calls while loading, and then
 * sets the card state to plan, none or error, keeping the last known profile for the header. Each
 * of the three exception types maps to its own error text. The renewal link opens the help
 * content's Telegram address, or posts a notice when opening fails.
 */
#include "api/api_error.h"
#include "api/json_format_exception.h"
#include "api/transport_error.h"
#include "app/notices.h"
#include "support/coro_test.h"
#include "ui/account_section.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// A fixed clock, so that day counts and plan state do not depend on when the test runs.
const QDateTime kNow = QDateTime::fromString("2026-12-15T12:00:00Z", Qt::ISODate);

// Builds a plan that started 30 days before `kNow` and ends `secondsLeft` after it; a negative
// value means it already ended.
Profile profileWithPlan(qint64 secondsLeft)
{
    Profile profile;
    profile.id = "u1";
    profile.phone = "9121234567";
    profile.createdAt = QDateTime::fromString("2025-03-20T21:00:00Z", Qt::ISODate);
    Subscription plan;
    plan.planTitle = "طلایی";
    plan.startedAt = kNow.addDays(-30);
    plan.expiresAt = kNow.addSecs(secondsLeft);
    profile.subscription = plan;
    return profile;
}

struct Backend
{
    // Replaced per test to return a profile or throw.
    std::function<Profile()> answer;
    HelpContent help;
    QStringList opened;
    bool openResult = true;

    AccountSection::Sources sources()
    {
        AccountSection::Sources s;
        s.phone = "9121234567";
        s.refreshProfile = [this]() -> QCoro::Task<Profile> { co_return answer(); };
        s.helpContent = [this]() -> QCoro::Task<HelpContent> {
            HelpContent copy = help; // a member would be moved out
            co_return copy;
        };
        s.openLink = [this](const QString& url) {
            opened.append(url);
            return openResult;
        };
        // The section reads the current time only through this callback.
        s.now = [] { return kNow; };
        return s;
    }
};
}

class AccountSectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void planStates_data()
    {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("days");
        // Days left are whole days rounded down: 20 hours gives 0 and 36 hours gives 1.
        QTest::newRow("20 hours left") << qint64(20 * 3600) << true << "۰";
        QTest::newRow("36 hours left") << qint64(36 * 3600) << true << "۱";
        // An ended plan shows 0 days and is inactive.
        QTest::newRow("ended an hour ago") << qint64(-3600) << false << "۰";
    }

    void planStates()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(bool, active);
        QFETCH(QString, days);
        Backend backend;
        backend.answer = [&] { return profileWithPlan(secondsLeft); };
        backend.help.links.telegram = "https://t.me/velmora_bot";
        AccountSection section(backend.sources());
        section.start();
        // Waits for both asynchronous loads, the profile and the help links.
        QVERIFY(test::waitUntil([&] { return section.cardState() == "plan" && !section.telegramLink().isEmpty(); }));
        QCOMPARE(section.active(), active);
        QCOMPARE(section.daysLeftText(), days);
        // Renewal is offered only when the plan is inactive.
        QCOMPARE(section.canRenew(), !active);
        QCOMPARE(section.planTitle(), QStringLiteral("طلایی"));
        QVERIFY(section.untilText().startsWith(QStringLiteral("تا ")));
        QVERIFY(section.hasProgress());
        QVERIFY(section.subtitle().startsWith(QStringLiteral("عضو از ")));
        QVERIFY(section.phoneText().contains(QStringLiteral("۹۱۲ ۱۲۳ ۴۵۶۷")));
    }

    void failuresShowInTheCard_data()
    {
        // 0 means an `ApiError`, 1 a `TransportError` and 2 a `JsonFormatException`.
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("text");
        // An `ApiError`'s own message is shown as given.
        QTest::newRow("backend says no") << 0 << "دوباره وارد شو.";
        QTest::newRow("network") << 1 << "به سرور وصل نشدیم. اینترنتت را بررسی کن.";
        QTest::newRow("malformed answer") << 2 << "پاسخ سرور قابل خواندن نبود.";
    }

    void failuresShowInTheCard()
    {
        QFETCH(int, failure);
        QFETCH(QString, text);
        Backend backend;
        backend.answer = [&]() -> Profile {
            if (failure == 0)
                throw ApiError("unauthorized", QString::fromUtf8("دوباره وارد شو."), 401);
            if (failure == 2)
                throw JsonFormatException("phone", QString::fromUtf8("رشته"), "12");
            throw TransportError("socket closed");
        };
        AccountSection::Sources sources = backend.sources();
        // An initial profile without a subscription fills the header before any refresh.
        sources.profile = profileWithPlan(3600);
        sources.profile->subscription.reset();
        AccountSection section(sources);
        // `refresh` works without `start`.
        section.refresh();
        QVERIFY(test::waitUntil([&] { return !section.loading(); }));
        QCOMPARE(section.cardState(), QStringLiteral("error"));
        QCOMPARE(section.errorText(), text);
        // The header keeps the last known profile.
        QVERIFY(section.subtitle().startsWith(QStringLiteral("عضو از ")));

        // The retry clears the error and shows the answer.
        backend.answer = [] { return profileWithPlan(3600); };
        // The retry uses the new answer and clears the earlier error.
        section.refresh();
        QVERIFY(test::waitUntil([&] { return !section.loading(); }));
        QCOMPARE(section.cardState(), QStringLiteral("plan"));
        QVERIFY(section.errorText().isEmpty());
    }

    void loadingWithoutProfileThenNoPlan()
    {
        Backend backend;
        bool release = false;
        AccountSection::Sources sources = backend.sources();
        sources.refreshProfile = [&]() -> QCoro::Task<Profile> {
            while (!release)
                co_await QCoro::sleepFor(10ms);
            Profile profile;
            co_return profile;
        };
        AccountSection section(sources);
        // With no profile yet, the subtitle falls back to a generic label.
        QCOMPARE(section.subtitle(), QStringLiteral("حساب Velmora"));
        section.refresh();
        // The loading state is set synchronously by `refresh`.
        QCOMPARE(section.cardState(), QStringLiteral("loading"));
        section.refresh(); // ignored while loading
        release = true;
        QVERIFY(test::waitUntil([&] { return !section.loading(); }));
        // A profile without a subscription gives the `none` state and no stats.
        QCOMPARE(section.cardState(), QStringLiteral("none"));
        QVERIFY(section.stats().isEmpty());
    }

    void renewalOpensTheBotOrSaysItCouldNot()
    {
        Backend backend;
        backend.answer = [] { return profileWithPlan(-3600); };
        backend.help.links.telegram = "https://t.me/velmora_bot";
        AccountSection section(backend.sources());
        section.start();
        // An expired plan makes renewal available once the profile has loaded.
        QVERIFY(test::waitUntil([&] { return section.canRenew(); }));
        QSignalSpy notices(&Notices::instance(), &Notices::posted);
        section.openRenewal();
        QCOMPARE(backend.opened, QStringList{"https://t.me/velmora_bot"});
        QCOMPARE(notices.count(), 0);
        backend.openResult = false;
        // A failed open posts exactly one notice.
        section.openRenewal();
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("نشد ربات تلگرام را باز کنیم."));
        // The notice's second argument is its display time, 4000.
        QCOMPARE(notices.at(0).at(1).toInt(), 4000);
    }
};

QTEST_GUILESS_MAIN(AccountSectionTest)
#include "account_section_test.moc"
